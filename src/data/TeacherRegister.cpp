#include "TeacherRegister.h"
