// Opens the main window and a box of every kind on the display it is started
// on, the way the program does, and prints the title each window carries on
// that display (as the windowing system holds it, read back with xprop):
// one line "name<TAB>title" per window.

#include "shell/Messages.h"
#include "ui/app/Application.h"
#include "ui/app/MainForm.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

QString titleOnDisplay(QWidget* window)
{
    if (!QTest::qWaitForWindowExposed(window))
        return QStringLiteral("<not shown>");
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xprop.setProcessEnvironment(env);
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("-notype"), QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(30000))
        return QStringLiteral("<xprop did not answer>");
    // _NET_WM_NAME = "title"
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype first = out.indexOf(u'"'), last = out.lastIndexOf(u'"');
    return first >= 0 && last > first ? out.mid(first + 1, last - first - 1) : QStringLiteral("<%1>").arg(out);
}

void print(const char* name, const QString& title)
{
    std::printf("%s\t%s\n", name, title.toUtf8().constData());
    std::fflush(stdout);
}

// Shows a message through the program's own handler; once the box is up, its
// title is read and the box is closed with Escape.
void probeBox(const char* name, const std::function<void()>& show)
{
    QTimer::singleShot(0, [name] {
        QWidget* box = QApplication::activeModalWidget();
        print(name, box ? titleOnDisplay(box) : QStringLiteral("<no box>"));
        if (box)
            QTest::keyClick(box, Qt::Key_Escape);
    });
    show();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    limentor::setUpApplication(app);

    QTemporaryDir folder;
    limentor::TMainForm form(folder.path());
    form.show();
    print("main", titleOnDisplay(&form));

    using limentor::MsgKind;
    const std::pair<const char*, MsgKind> kinds[] = {{"warning", MsgKind::Warning},
                                                     {"error", MsgKind::Error},
                                                     {"information", MsgKind::Information},
                                                     {"confirmation", MsgKind::Confirmation},
                                                     {"plain", MsgKind::Plain}};
    for (const auto& [name, kind] : kinds)
        probeBox(name, [kind] { limentor::showMessage(QStringLiteral("Проверка заголовка"), kind); });
    probeBox("general error", [] { limentor::reportError(QStringLiteral("Проверка заголовка")); });
    return 0;
}
