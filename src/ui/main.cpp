#include "Application.h"
#include "MainForm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    limentor::setUpApplication(app);

    limentor::TMainForm form(QCoreApplication::applicationDirPath());
    form.show();
    return app.exec();
}
