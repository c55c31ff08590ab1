#pragma once
// The password of the signed-in account.  A sign-in hands it over when it
// succeeds; the list refresh and the camera rename read it to sign their
// requests; signing out forgets it.  The account name stays process-wide
// (loginUserName): the windows show it, and it outlives a sign-out.
//
// Threads: any thread.  The text is guarded and handed out as a copy.
#include <mutex>
#include <string>

class SignedInAccount {
 public:
  // Clear text, memory only; never logged.
  void SetPassword(std::string password) {
    std::lock_guard<std::mutex> guard(lock_);
    password_ = std::move(password);
  }
  std::string Password() const {
    std::lock_guard<std::mutex> guard(lock_);
    return password_;
  }
  void Forget() { SetPassword(std::string()); }

 private:
  mutable std::mutex lock_;  // guards password_
  std::string password_;
};
