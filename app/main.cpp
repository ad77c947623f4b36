#include "app/Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    StartupOptions options;
    options.arguments = QApplication::arguments();
    return runVelmor(options);
}
