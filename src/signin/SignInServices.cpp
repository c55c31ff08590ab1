/*
 * Routes sign-in messages through one presenter held in this file: an installed function gets
 * every message, and an empty one means the modal information box is shown instead.
 */
#include "signin/SignInServices.h"

#include <QMessageBox>

#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {


SignInMessagePresenter presenter;  // user-interface thread only

void ShowInformationBox(QWidget* parent, const std::string& text) {
  QMessageBox box(QMessageBox::Information, QString::fromStdString(LoadText(TextId::kProductTitle)),
                  QString::fromStdString(text), QMessageBox::Ok, parent);
  // exec blocks until the user closes the box.
  box.exec();
}

}  // namespace

void SetSignInMessagePresenter(SignInMessagePresenter value) { presenter = std::move(value); }

void ShowSignInMessage(QWidget* parent, const std::string& text) {
  if (presenter) {
    presenter(parent, text);
  } else {
    ShowInformationBox(parent, text);
  }
}
