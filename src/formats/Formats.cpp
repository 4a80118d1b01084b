// The format modules are added by rtf.cmake, xls.cmake and docx.cmake.
