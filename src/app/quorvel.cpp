#include "app/mainquorvel.h"
#include "app/stored_definitions.h"
#include "ui/application.h"
#include "ui/program.h"

int quorvel(ui::WidgetSet& widgetSet) {
  ui::Application application(widgetSet, storedDefinitions());
  application.initialize();
  application.createForm(Form1);
  const int exitCode = application.run();
  Form1 = nullptr;
  return exitCode;
}
