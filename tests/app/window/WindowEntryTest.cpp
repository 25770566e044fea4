#include "app/window/WindowEntry.h"

#include <QFile>
#include <QStringList>
#include <QTest>

#include <dlfcn.h>

// How the window is started: the loadable window library exports its entry
// point and nothing else of the window code; the desktop entry opens the
// window on the file a file manager gives it.
class WindowEntryTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void libraryExportsOnlyTheEntryPoint()
    {
        void *library = dlopen(VEXTREL_WINDOW_MODULE, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(library != nullptr, dlerror());
        QVERIFY(reinterpret_cast<VextrelWindowRun>(dlsym(library, "vextrel_window_run")) != nullptr);
        // runWindowMode(int, char **, const char *) and the main window's class stay inside.
        QVERIFY(dlsym(library, "_Z13runWindowModeiPPcPKc") == nullptr);
        QVERIFY(dlsym(library, "_ZN12TMainWndForm7openPdfERK7QString") == nullptr);
        QCOMPARE(dlclose(library), 0);
    }

    void desktopEntryOpensTheFileItIsGiven()
    {
        QFile file(QStringLiteral(VEXTREL_DESKTOP_FILE));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral("Exec=vextrel --open %f")));
        QVERIFY(lines.contains(QStringLiteral("MimeType=application/pdf;")));
    }
};

QTEST_APPLESS_MAIN(WindowEntryTest)
#include "WindowEntryTest.moc"
