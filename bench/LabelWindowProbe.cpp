// A second yardstick of the start-up benchmark: a QMainWindow that shows one
// line of text, up to its first frame (FirstFrame.h). What it takes more than
// the bare window is what any window with text pays: the font database and
// the first glyphs.

#include "FirstFrame.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    using namespace limentor::bench;
    mark(Moment::Main);
    QApplication app(argc, argv);
    mark(Moment::Application);
    FirstFrame probe;

    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Лиментор: информация о педагоге")));
    window.show();
    mark(Moment::Built);
    return app.exec();
}
