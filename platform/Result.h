#pragma once
// The outcome of logic that can fail: the value, or a failure with the message that says,
// in the user's words, what failed and where (the file, field or host). Windows, the
// headless run and tests decide how to show the message.
#include <QString>
#include <utility>
#include <variant>

struct Failure {
    QString message;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Failure failure) : state_(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return std::get<T>(state_); }
    T &value() { return std::get<T>(state_); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }
    const T &operator*() const { return value(); }
    // The failure's message; empty on success.
    QString message() const { return ok() ? QString() : std::get<Failure>(state_).message; }

private:
    std::variant<T, Failure> state_;
};

// A result without a value: success, or a failure with its message.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failed_(true), message_(std::move(failure.message)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    QString message() const { return message_; }

private:
    bool failed_ = false;
    QString message_;
};

using Status = Result<void>;
