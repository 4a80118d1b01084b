#include "Application.h"

#include "MessageBox.h"
#include "Translation.h"

#include <QApplication>

namespace limentor {

void setUpApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Limentor"));
    applyRussianRegionalSettings(app);
    installMessageBoxes();
}

} // namespace limentor
