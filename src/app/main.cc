// wayloft-online-setup: the installer's entry. Everything happens in app::runInstaller, with
// the install workflow and the product launch of its finish button.
#include "app/installer_main.h"
#include "app/product_workflow.h"
#include "platform/own_executable.h"
#include "wayloft_skin_zip.h"

int main(int argc, char** argv) {
  platform::nameProcessAfterOwnFile();
  app::runInstaller(app::commandLineOf(argc, argv), wayloft_skin_zip(), app::makeProductWorkflow);
}
