#include <QApplication>

int RunPlanEditorTests(int argc, char** argv);
int RunPlanEditorCheckTests(int argc, char** argv);
int RunPlanEditorWindowTests(int argc, char** argv);
int RunHolidayEditorTests(int argc, char** argv);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // qExec gives the number of failed functions (or -1); summed, they could wrap to an exit code of 0.
    bool failed = false;
    for (auto run : {RunPlanEditorTests, RunPlanEditorCheckTests, RunPlanEditorWindowTests, RunHolidayEditorTests})
        failed = run(argc, argv) != 0 || failed;
    return failed ? 1 : 0;
}
