#include "app/command.h"
#include "app/run_frame.h"

int main(int argc, char** argv) {
  StartUp(argc, argv);
  try {
    RunCommand();
  } catch (const Exception& failure) {
    ReportUncaughtFailure(failure);
  }
}
