// One executable runs several test classes; it fails when any of them fails.
#ifdef VELTO_SETTINGS_WINDOW_TESTS
#include <QApplication>
using TApplication = QApplication;
int RunFrmSettingTests(int argc, char** argv);
constexpr auto kRuns = {RunFrmSettingTests};
#else
#include <QCoreApplication>
using TApplication = QCoreApplication;
int RunIniHelperTests(int argc, char** argv);
int RunAutostartTests(int argc, char** argv);
int RunPowerControlTests(int argc, char** argv);
constexpr auto kRuns = {RunIniHelperTests, RunAutostartTests, RunPowerControlTests};
#endif

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    // qExec gives the number of failed functions (or -1); summed, they could wrap to an exit code of 0.
    bool failed = false;
    for (auto run : kRuns)
        failed = run(argc, argv) != 0 || failed;
    return failed ? 1 : 0;
}
