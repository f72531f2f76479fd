// Raising the framework's database errors.
#include "platform/db/dbconsts.h"

void DatabaseError(std::string_view message, std::string_view componentName) {
  // An empty componentName gives the bare message; otherwise the message reads like "Orders:
  // Record not found".
  if (componentName.empty()) throw EDatabaseError(std::string(message));
  throw EDatabaseError(std::string(componentName) + ": " + std::string(message));
}
