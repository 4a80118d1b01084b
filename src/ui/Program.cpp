#include "Program.h"

#include "MessageBox.h"
#include "Translation.h"
#include "shell/Messages.h"

#include <QApplication>

namespace limentor {

void prepareApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Limentor"));
    QApplication::setApplicationDisplayName(applicationTitle());
    applyRussianRegionalSettings(app);
    installMessageBoxes();
}

} // namespace limentor
