#include <QApplication>

int RunIniHelperTests(int argc, char** argv);
int RunAutostartTests(int argc, char** argv);
int RunPowerControlTests(int argc, char** argv);
int RunFrmSettingTests(int argc, char** argv);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // qExec gives the number of failed functions (or -1); summed, they could wrap to an exit code of 0.
    bool failed = false;
    for (auto run : {RunIniHelperTests, RunAutostartTests, RunPowerControlTests, RunFrmSettingTests})
        failed = run(argc, argv) != 0 || failed;
    return failed ? 1 : 0;
}
