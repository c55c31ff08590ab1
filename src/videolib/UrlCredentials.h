#pragma once
// Stream URLs of local cameras and the credentials that go with them.  A
// user's name and password never reach a log: every log line that holds a
// URL prints RedactUrl of it, and the URL with credentials inside
// (UrlWithUserInfo) exists only on its way into libavformat.
//
// Threads: pure functions.
#include <string>


// "rtsp://user:pass@host:554/p" -> "rtsp://…@host:554/p"; a URL without
// user information comes back unchanged; text that is not a URL is cut to
// its scheme or replaced, never echoed with what might be a password.
std::string RedactUrl(const std::string& url);

// The scheme is rtsp:// or rtsps:// (any case) and a host follows.
bool IsRtspUrl(const std::string& url);

// The URL with user information percent-encoded into it (replacing any it
// had); the URL unchanged when user is empty.  Not for logs.
std::string UrlWithUserInfo(const std::string& url, const std::string& user,
                            const std::string& password);

