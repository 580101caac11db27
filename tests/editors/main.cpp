#include <QApplication>

int RunPlanEditorTests(int argc, char** argv);
int RunPlanEditorCheckTests(int argc, char** argv);
int RunPlanEditorWindowTests(int argc, char** argv);
int RunHolidayEditorTests(int argc, char** argv);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failed = 0;
    for (auto run : {RunPlanEditorTests, RunPlanEditorCheckTests, RunPlanEditorWindowTests, RunHolidayEditorTests})
        failed += run(argc, argv);
    return failed;
}
