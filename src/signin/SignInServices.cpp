#include "signin/SignInServices.h"

#include <QMessageBox>
#include <atomic>

#include "signin/SecretStore.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {


std::atomic<CCameraDB*> database{nullptr};
std::unique_ptr<SecretStore> secretStore;  // user-interface thread only
SignInMessagePresenter presenter;          // user-interface thread only

void ShowInformationBox(QWidget* parent, const std::string& text) {
  QMessageBox box(QMessageBox::Information, QString::fromStdString(LoadText(TextId::kProductTitle)),
                  QString::fromStdString(text), QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace

void SetSignInDatabase(CCameraDB* db) { database = db; }
CCameraDB* SignInDatabase() { return database; }

void SetSignInSecretStore(std::unique_ptr<SecretStore> store) { secretStore = std::move(store); }
SecretStore* SignInSecretStore() { return secretStore.get(); }

void SetSignInMessagePresenter(SignInMessagePresenter value) { presenter = std::move(value); }

void ShowSignInMessage(QWidget* parent, const std::string& text) {
  if (presenter) {
    presenter(parent, text);
  } else {
    ShowInformationBox(parent, text);
  }
}
