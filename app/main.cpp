// iniedit FILE SECTION [KEY [VALUE]]: the command inside its run-time frame.
#include "app/command.h"
#include "app/run_error.h"
#include "app/run_frame.h"

int main(int argc, char** argv) {
  try {
    iniedit::StartUp(argc, argv);
    iniedit::RunCommand();
  } catch (const iniedit::Exception& failure) {
    iniedit::HandleUncaughtFailure(failure);
  } catch (...) {
    // Something that is not one of this system's failures was thrown: there is no
    // failure object to report.
    iniedit::TerminateWithRunError(iniedit::RaisedWithoutFailureObject);
  }
}
