#include "app/window/WindowEntry.h"

#include <QTest>

#include <dlfcn.h>

// The loadable window library exports its entry point and nothing else of
// the window code.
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
};

QTEST_APPLESS_MAIN(WindowEntryTest)
#include "WindowEntryTest.moc"
