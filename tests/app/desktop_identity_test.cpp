#include "app/desktop_identity.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <string>

#include "support/app_fixture.h"

namespace sorvelle::testing {
namespace {

const QString kPackaging = QStringLiteral(SORVELLE_PACKAGING_DIR);

QByteArray read(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

class DesktopIdentity : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        apply_desktop_identity(*qApp);
    }
};

TEST_F(DesktopIdentity, TheWindowCarriesTheIconAndNamesItsDesktopEntry) {
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.sorvelle.Sorvelle"));
    make_app();
    const QIcon icon = app->root->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // The icon must draw, not just exist: an SVG that no plugin can read gives an empty pixmap.
    const QImage drawn = icon.pixmap(64, 64).toImage();
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.width(), 64);
    EXPECT_NE(drawn.pixelColor(32, 32).alpha(), 0);
}

TEST_F(DesktopIdentity, WithoutAnIconThemeTheIconComesFromTheProgram) {
    // The tests run with no theme that knows the icon, like a build run from build/.
    EXPECT_FALSE(QIcon::hasThemeIcon(QString::fromLatin1(desktop_file_name)));
    const QString compiled = QStringLiteral(":/icons/") + QString::fromLatin1(desktop_file_name) +
                             QStringLiteral(".svg");
    EXPECT_EQ(read(compiled), read(kPackaging + QStringLiteral("/org.sorvelle.Sorvelle.svg")));
    EXPECT_FALSE(application_icon().isNull());
}

TEST_F(DesktopIdentity, TheDesktopEntryMatchesTheWindowClassAndIcon) {
    const QString entry_path = kPackaging + QLatin1Char('/') +
                               QString::fromLatin1(desktop_file_name) + QStringLiteral(".desktop");
    ASSERT_TRUE(QFile::exists(entry_path));
    const auto value = [entry = QString::fromUtf8(read(entry_path))](const char* key) {
        for (const QString& line : entry.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String(key) + QLatin1Char('='))) {
                return line.mid(static_cast<int>(qstrlen(key)) + 1);
            }
        }
        return QString();
    };
    // Qt's X11 window class is the application name.
    EXPECT_EQ(value("StartupWMClass"), QCoreApplication::applicationName());
    EXPECT_EQ(value("Icon"), QGuiApplication::desktopFileName());
    EXPECT_EQ(value("Exec"), QCoreApplication::applicationName());

    const QByteArray metainfo =
        read(kPackaging + QLatin1Char('/') + QString::fromLatin1(desktop_file_name) +
             QStringLiteral(".metainfo.xml"));
    EXPECT_TRUE(metainfo.contains("<id>" + QByteArray(desktop_file_name) + "</id>"));
    EXPECT_TRUE(metainfo.contains(">" + QByteArray(desktop_file_name) + ".desktop</launchable>"));
}

}  // namespace
}  // namespace sorvelle::testing
