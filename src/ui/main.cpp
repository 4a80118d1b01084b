#include "MainForm.h"
#include "Program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    limentor::prepareApplication(app);

    limentor::TMainForm form(QCoreApplication::applicationDirPath());
    form.show();
    return app.exec();
}
