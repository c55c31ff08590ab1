#pragma once
// The way a sign-in message reaches the user.  The application's services
// (Camera.db, the secret store, the account service client, the account)
// reach the sign-in code as the Services record its callers hand down.
//
// Threads: user-interface thread only.
#include <functional>
#include <string>

class QWidget;

// Shows text to the user, with parent as the window it belongs to (may be
// null).  The default is an information box captioned with the product title.
using SignInMessagePresenter = std::function<void(QWidget* parent, const std::string& text)>;
void SetSignInMessagePresenter(SignInMessagePresenter presenter);  // empty: the default
void ShowSignInMessage(QWidget* parent, const std::string& text);
