#include "MainForm.h"
#include "MessageBox.h"
#include "Translation.h"
#include "shell/Messages.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Limentor"));
    QApplication::setApplicationDisplayName(limentor::applicationTitle());
    limentor::applyRussianRegionalSettings(app);
    limentor::installMessageBoxes();

    limentor::TMainForm form(QCoreApplication::applicationDirPath());
    form.show();
    return app.exec();
}
