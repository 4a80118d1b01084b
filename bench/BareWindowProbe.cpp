// The yardstick of the start-up benchmark: a bare QMainWindow program, up to
// its first frame (FirstFrame.h). Given a width and a height, the window
// opens at that size instead of its own small one.
//
//   bare-window-probe [WIDTH HEIGHT]

#include "FirstFrame.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdlib>

int main(int argc, char** argv)
{
    using namespace limentor::bench;
    mark(Moment::Main);
    QApplication app(argc, argv);
    mark(Moment::Application);
    FirstFrame probe;

    QMainWindow window;
    if (argc > 2)
        window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    window.show();
    mark(Moment::Built);
    return app.exec();
}
