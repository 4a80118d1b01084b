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
    QApplication app(argc, argv);
    limentor::bench::FirstFrame probe;

    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Лиментор: информация о педагоге")));
    window.show();
    return app.exec();
}
