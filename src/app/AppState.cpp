/*
 * A function-local static: made on first call, kept until program exit.
 */
#include "app/AppState.h"

AppObjects& App() {
  static AppObjects objects;
  return objects;
}
