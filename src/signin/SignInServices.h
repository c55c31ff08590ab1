#pragma once
// What the sign-in code uses of the application around it: the Camera.db
// connection, the secret store for remembered passwords and the way a
// message reaches the user.  The application installs them at start-up;
// tests install their own.
//
// Threads: set on the user-interface thread before any sign-in starts and
// cleared after the last one ended.  SignInDatabase may be read from the
// request thread; the secret store and the presenter are used only on the
// user-interface thread.
#include <functional>
#include <memory>
#include <string>

class CCameraDB;
class QWidget;
class SecretStore;

void SetSignInDatabase(CCameraDB* db);
CCameraDB* SignInDatabase();

// Null: remembered passwords stay scrambled in Camera.db.
void SetSignInSecretStore(std::unique_ptr<SecretStore> store);
SecretStore* SignInSecretStore();

// Shows text to the user, with parent as the window it belongs to (may be
// null).  The default is an information box captioned with the product title.
using SignInMessagePresenter = std::function<void(QWidget* parent, const std::string& text)>;
void SetSignInMessagePresenter(SignInMessagePresenter presenter);  // empty: the default
void ShowSignInMessage(QWidget* parent, const std::string& text);
