#include <QApplication>

int RunIniHelperTests(int argc, char** argv);
int RunAutostartTests(int argc, char** argv);
int RunPowerControlTests(int argc, char** argv);
int RunFrmSettingTests(int argc, char** argv);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failed = 0;
    for (auto run : {RunIniHelperTests, RunAutostartTests, RunPowerControlTests, RunFrmSettingTests})
        failed += run(argc, argv);
    return failed;
}
