// Builds the Debian package from a Release configuration of this source tree
// and inspects it as dpkg and the desktop would see it.
#include "support/TestSupport.h"
#include "ui/charts/Charts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPluginLoader>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

const QString SourceDir = QStringLiteral(LIMENTOR_SOURCE_DIR);
const QString BuildDir = QStringLiteral(LIMENTOR_PACKAGE_BUILD);
const QString AppId = QStringLiteral(LIMENTOR_APP_ID);
const QString ProgramDir = QStringLiteral("opt/limentor");
const QList<int> IconSizes = {16, 22, 24, 32, 48, 64, 128, 256};
const QString ChartsModuleFile = QStringLiteral(LIMENTOR_CHARTS_MODULE_FILE);

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    Outcome o;
    if (!p.waitForStarted(60000)) {
        o.err = p.errorString();
        return o;
    }
    p.waitForFinished(-1); // the test's own time limit stops a build that hangs
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

QString lastLines(const QString& text, int count = 40)
{
    QStringList lines = text.split(u'\n');
    return lines.mid(qMax(0, int(lines.size()) - count)).join(u'\n');
}

// What a test needs before it can inspect anything: the packaging tools
// (under CI a missing one fails the test, elsewhere it skips), and a package.
#define REQUIRE_PACKAGE()                                                                                              \
    do {                                                                                                               \
        LIMENTOR_REQUIRE_READER(Package::missing.isEmpty(), Package::missing.join(", ").toStdString());               \
        ASSERT_TRUE(Package::failure.isEmpty()) << Package::failure.toStdString();                                     \
    } while (false)

class Package : public ::testing::Test {
public:
    static inline QStringList missing;
    static inline QString failure;
    static inline QString deb;
    static inline std::unique_ptr<QTemporaryDir> unpacked;

    static void SetUpTestSuite()
    {
        // dpkg-shlibdeps (dpkg-dev) computes the dependencies while the package is built.
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "desktop-file-validate", "appstreamcli"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                missing.append(QString::fromLatin1(tool));
        }
        if (!missing.isEmpty())
            return;
        const QString cmake = QStringLiteral(LIMENTOR_CMAKE);
        const Outcome configure = run(cmake, {"-S", SourceDir, "-B", BuildDir, "-DCMAKE_BUILD_TYPE=Release",
                                              "-DLIMENTOR_BUILD_TESTS=OFF", "-DLIMENTOR_SANITIZE=OFF",
                                              "-DLIMENTOR_FUZZ=OFF", "-DLIMENTOR_BUILD_APP=ON"});
        if (configure.exitCode != 0) {
            failure = "configuring the Release build failed:\n" + lastLines(configure.out + configure.err);
            return;
        }
        // Never inspect a package left by an earlier run.
        for (const QString& old : QDir(BuildDir).entryList({"*.deb"}, QDir::Files))
            QFile::remove(QDir(BuildDir).filePath(old));
        const Outcome build = run(cmake, {"--build", BuildDir, "--parallel", "2", "--target", "package"});
        if (build.exitCode != 0) {
            failure = "building the package failed:\n" + lastLines(build.out + build.err);
            return;
        }
        const QStringList debs = QDir(BuildDir).entryList({"*.deb"}, QDir::Files);
        if (debs.size() != 1) {
            failure = "expected one .deb in " + BuildDir + ", found: " + debs.join(", ");
            return;
        }
        deb = QDir(BuildDir).filePath(debs.first());
        unpacked = std::make_unique<QTemporaryDir>();
        const Outcome extract = run("dpkg-deb", {"-x", deb, unpacked->path()});
        if (extract.exitCode != 0)
            failure = "dpkg-deb -x failed: " + extract.err;
    }

    static void TearDownTestSuite() { unpacked.reset(); }

    static QString installed(const QString& path) { return QDir(unpacked->path()).filePath(path); }

    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    // The control file's fields; continuation lines are joined to their field.
    static QMap<QString, QString> controlFields(const QString& control)
    {
        QMap<QString, QString> fields;
        QString last;
        for (const QString& line : control.split(u'\n')) {
            if (line.startsWith(u' ') && !last.isEmpty()) {
                fields[last] += u'\n' + line;
                continue;
            }
            const qsizetype colon = line.indexOf(u':');
            if (colon > 0) {
                last = line.left(colon);
                fields[last] = line.mid(colon + 1).trimmed();
            }
        }
        return fields;
    }

    // Mean difference per channel (0..255) between two pictures of one size,
    // each drawn over white so that transparent pixels compare alike.
    static double meanDifference(const QImage& a, const QImage& b)
    {
        auto flat = [](const QImage& image) {
            QImage out(image.size(), QImage::Format_RGB32);
            out.fill(Qt::white);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    const double alpha = c.alphaF();
                    out.setPixelColor(x, y,
                                      QColor(int(c.red() * alpha + 255 * (1 - alpha)), int(c.green() * alpha + 255 * (1 - alpha)),
                                             int(c.blue() * alpha + 255 * (1 - alpha))));
                }
            return out;
        };
        const QImage fa = flat(a), fb = flat(b);
        double sum = 0;
        for (int y = 0; y < fa.height(); ++y)
            for (int x = 0; x < fa.width(); ++x) {
                const QColor ca = fa.pixelColor(x, y), cb = fb.pixelColor(x, y);
                sum += std::abs(ca.red() - cb.red()) + std::abs(ca.green() - cb.green()) + std::abs(ca.blue() - cb.blue());
            }
        return sum / (3.0 * fa.width() * fa.height());
    }
};

TEST_F(Package, ControlHasComputedDependenciesAndNoMaintainerScripts)
{
    REQUIRE_PACKAGE();
    EXPECT_EQ(QFileInfo(deb).fileName(),
              QStringLiteral("limentor_%1_%2.deb").arg(QStringLiteral(LIMENTOR_VERSION), run("dpkg", {"--print-architecture"}).out.trimmed()));

    const Outcome control = run("dpkg-deb", {"-f", deb});
    ASSERT_EQ(control.exitCode, 0) << control.err.toStdString();
    const QMap<QString, QString> fields = controlFields(control.out);
    EXPECT_EQ(fields.value("Package"), QStringLiteral("limentor"));
    EXPECT_EQ(fields.value("Version"), QStringLiteral(LIMENTOR_VERSION));
    EXPECT_EQ(fields.value("Section"), QStringLiteral("education"));

    const QString depends = fields.value("Depends");
    QSet<QString> names;
    for (const QString& item : depends.split(u',')) {
        for (const QString& alternative : item.split(u'|'))
            names.insert(alternative.trimmed().section(u' ', 0, 0));
    }
    // The libraries the executable links, each with the version dpkg-shlibdeps
    // found in its symbols file: computed, not written by hand.
    for (const char* library : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6charts6",
                                "libxml2", "libzip4"}) {
        EXPECT_TRUE(names.contains(QString::fromLatin1(library))) << library << " not in: " << depends.toStdString();
    }
    EXPECT_TRUE(depends.contains(QRegularExpression(QStringLiteral("libqt6widgets6 \\(>= 6\\.[0-9.~+a-z]+\\)"))))
        << depends.toStdString();
    // What the program loads at run time, which no linker records.
    EXPECT_TRUE(names.contains("qt6-qpa-plugins")) << depends.toStdString();
    EXPECT_TRUE(names.contains("fonts-liberation")) << depends.toStdString();
    // Nothing that only building or testing needs.
    const QRegularExpression buildOnly(
        QStringLiteral("-dev$|^(cmake|make|g\\+\\+|gcc|clang|pkg-config|libgtest.*|libgmock.*|libbenchmark.*|libasan.*|"
                       "libubsan.*|python3.*|xvfb|imagemagick.*|libreoffice.*)$"));
    for (const QString& name : names)
        EXPECT_FALSE(buildOnly.match(name).hasMatch()) << name.toStdString() << " in Depends";

    // No maintainer scripts: dpkg alone removes exactly the files it
    // installed, and nothing the program writes is among them.
    const Outcome info = run("dpkg-deb", {"-I", deb});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    for (const char* script : {"preinst", "postinst", "prerm", "postrm", "config", "triggers"}) {
        EXPECT_FALSE(info.out.contains(QRegularExpression(QStringLiteral("lines\\s+(\\*\\s*)?%1\\b").arg(QLatin1String(script)))))
            << script << " in:\n" << info.out.toStdString();
    }
}

TEST_F(Package, InstallsTheProgramFolderTheCommandAndTheMenuEntry)
{
    REQUIRE_PACKAGE();
    const Outcome listing = run("dpkg-deb", {"-c", deb});
    ASSERT_EQ(listing.exitCode, 0) << listing.err.toStdString();

    // Every regular file and link, with its mode and owner.
    QMap<QString, QString> entries; // path -> "mode owner[ -> target]"
    for (const QString& line : listing.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(parts.size(), 6) << line.toStdString();
        const QString mode = parts.at(0), owner = parts.at(1);
        const QString rest = parts.mid(5).join(u' ');
        if (mode.startsWith(u'd')) {
            EXPECT_EQ(mode + u' ' + owner, QStringLiteral("drwxr-xr-x root/root")) << line.toStdString();
            continue;
        }
        QString path = rest.section(QStringLiteral(" -> "), 0, 0);
        const QString target = rest.section(QStringLiteral(" -> "), 1);
        entries.insert(path.mid(2), mode + u' ' + owner + (target.isEmpty() ? QString() : QStringLiteral(" -> ") + target));
    }

    QMap<QString, QString> expected;
    const QString file = QStringLiteral("-rw-r--r-- root/root");
    expected.insert(ProgramDir + "/limentor", QStringLiteral("-rwxr-xr-x root/root"));
    expected.insert(ProgramDir + "/" + ChartsModuleFile, file);
    QDirIterator samples(SourceDir + "/program", QDir::Files, QDirIterator::Subdirectories);
    while (samples.hasNext())
        expected.insert(ProgramDir + u'/' + QDir(SourceDir + "/program").relativeFilePath(samples.next()), file);
    expected.insert("usr/bin/limentor", QStringLiteral("lrwxrwxrwx root/root -> ../../opt/limentor/limentor"));
    expected.insert("usr/share/applications/" + AppId + ".desktop", file);
    expected.insert("usr/share/metainfo/" + AppId + ".metainfo.xml", file);
    expected.insert("usr/share/icons/hicolor/scalable/apps/" + AppId + ".svg", file);
    for (int size : IconSizes)
        expected.insert(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(AppId), file);
    EXPECT_EQ(entries, expected);
    ASSERT_TRUE(expected.contains(ProgramDir + "/Files/DefaultSettings.xml"));

    // The sample program folder as the source holds it, and a stripped
    // executable that starts from the command's link.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (it.key().startsWith(ProgramDir + "/") && it.key() != ProgramDir + "/limentor"
            && it.key() != ProgramDir + "/" + ChartsModuleFile) {
            EXPECT_EQ(readFile(installed(it.key())), readFile(SourceDir + "/program/" + it.key().mid(ProgramDir.size() + 1)))
                << it.key().toStdString();
        }
    }
    const Outcome help = run(installed("usr/bin/limentor"), {"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("Папка программы: ")));
    const Outcome sections = run("objdump", {"-h", installed(ProgramDir + "/limentor")});
    if (sections.exitCode == 0) {
        EXPECT_FALSE(sections.out.contains(".debug_info")) << "the executable is not stripped";
    }
}

// Qt Charts is loaded with the charts module, not as the program starts: the
// executable does not link it, the module beside it does, and the module
// is stripped and loads as the program's charts.
TEST_F(Package, ChartsComeInAModuleBesideTheExecutable)
{
    REQUIRE_PACKAGE();
    const auto needed = [](const QString& file) {
        const Outcome dynamic = run("objdump", {"-p", file});
        EXPECT_EQ(dynamic.exitCode, 0) << dynamic.err.toStdString();
        QStringList libraries;
        for (const QString& line : dynamic.out.split(u'\n')) {
            const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
            if (parts.size() == 2 && parts.at(0) == QStringLiteral("NEEDED"))
                libraries.append(parts.at(1));
        }
        return libraries;
    };
    const QString program = installed(ProgramDir + "/limentor");
    const QString module = installed(ProgramDir + "/" + ChartsModuleFile);
    const QStringList programNeeds = needed(program);
    const QStringList moduleNeeds = needed(module);
    ASSERT_TRUE(programNeeds.contains(QStringLiteral("libQt6Widgets.so.6"))) << programNeeds.join(u' ').toStdString();
    EXPECT_FALSE(programNeeds.join(u' ').contains(QStringLiteral("Charts"))) << programNeeds.join(u' ').toStdString();
    EXPECT_TRUE(moduleNeeds.contains(QStringLiteral("libQt6Charts.so.6"))) << moduleNeeds.join(u' ').toStdString();
    const Outcome sections = run("objdump", {"-h", module});
    ASSERT_EQ(sections.exitCode, 0) << sections.err.toStdString();
    EXPECT_FALSE(sections.out.contains(".debug_info")) << "the module is not stripped";

    QPluginLoader loader(module);
    QObject* charts = loader.instance();
    ASSERT_NE(charts, nullptr) << loader.errorString().toStdString();
    EXPECT_NE(qobject_cast<limentor::ChartsModule*>(charts), nullptr);
}

TEST_F(Package, MenuEntryMetainfoAndIconsPassTheDesktopChecks)
{
    REQUIRE_PACKAGE();
    const QString desktop = installed("usr/share/applications/" + AppId + ".desktop");
    const Outcome validDesktop = run("desktop-file-validate", {desktop});
    EXPECT_EQ(validDesktop.exitCode, 0) << (validDesktop.out + validDesktop.err).toStdString();
    EXPECT_FALSE((validDesktop.out + validDesktop.err).contains(QStringLiteral("error:")))
        << validDesktop.out.toStdString();

    QMap<QString, QString> keys;
    for (const QString& line : QString::fromUtf8(readFile(desktop)).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    EXPECT_EQ(keys.value("Type"), QStringLiteral("Application"));
    EXPECT_EQ(keys.value("Name[ru]"), QStringLiteral("Лиментор"));
    EXPECT_TRUE(keys.value("Comment[ru]").startsWith(QStringLiteral("Собеседование с педагогом")))
        << keys.value("Comment[ru]").toStdString();
    EXPECT_EQ(keys.value("Categories"), QStringLiteral("Education;Office;"));
    EXPECT_EQ(keys.value("Exec"), QStringLiteral("limentor"));
    EXPECT_EQ(keys.value("Icon"), AppId);
    EXPECT_EQ(keys.value("Terminal"), QStringLiteral("false"));

    const QString metainfo = installed("usr/share/metainfo/" + AppId + ".metainfo.xml");
    const Outcome validMetainfo = run("appstreamcli", {"validate", "--no-net", metainfo});
    EXPECT_EQ(validMetainfo.exitCode, 0) << (validMetainfo.out + validMetainfo.err).toStdString();

    // The component: its id, the menu entry it launches, a description in
    // Russian and a screenshot.
    QXmlStreamReader xml(readFile(metainfo));
    QString id, launchable, description, screenshot;
    bool inDescription = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"description")
                inDescription = true;
            else if (xml.name() == u"id")
                id = xml.readElementText();
            else if (xml.name() == u"launchable")
                launchable = xml.readElementText();
            else if (xml.name() == u"image")
                screenshot = xml.readElementText();
            else if (inDescription && xml.name() == u"p")
                description += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement() && xml.name() == u"description") {
            inDescription = false;
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(id, AppId);
    EXPECT_EQ(launchable, AppId + ".desktop");
    EXPECT_TRUE(description.contains(QStringLiteral("собеседование"))) << description.toStdString();
    EXPECT_TRUE(screenshot.endsWith(QStringLiteral(".png"))) << screenshot.toStdString();
    // The screenshot the metainfo points at is kept with the source.
    EXPECT_FALSE(QImage(SourceDir + "/packaging/screenshots/" + QFileInfo(screenshot).fileName()).isNull());

    // The icons: each PNG is the logo at its size; the SVG is a picture.
    const QImage logo(SourceDir + "/program/Files/logo.png");
    ASSERT_FALSE(logo.isNull());
    for (int size : IconSizes) {
        const QImage icon(installed(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(AppId)));
        ASSERT_EQ(icon.size(), QSize(size, size)) << size;
        EXPECT_TRUE(icon.hasAlphaChannel()) << size;
        const QImage scaled = logo.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(meanDifference(icon, scaled), 12.0) << "icon " << size << " is not the logo";
    }
    QXmlStreamReader svg(readFile(installed("usr/share/icons/hicolor/scalable/apps/" + AppId + ".svg")));
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_EQ(svg.name(), u"svg");
    EXPECT_EQ(svg.attributes().value("viewBox"), u"0 0 512 512");
}

} // namespace
