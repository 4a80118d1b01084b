// The yardstick of the start-up benchmark: a bare QMainWindow program, up to
// its first frame (FirstFrame.h).

#include "FirstFrame.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    limentor::bench::FirstFrame probe;

    QMainWindow window;
    window.show();
    return app.exec();
}
