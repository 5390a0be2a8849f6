#pragma once

// A text argument of a log entry: either a text the caller already has, or a function that
// builds it and runs only when the entry is written. Holds references to the caller's
// objects, so it lives only for the duration of the call it is passed to.

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace tovalune::AppLog {

template <class Builder>
concept TextBuilder = std::invocable<const Builder&> &&
                      std::convertible_to<std::invoke_result_t<const Builder&>, std::string_view>;

class LazyText {
public:
    template <class Text>
        requires std::convertible_to<const Text&, std::string_view>
    LazyText(const Text& text) : text_(text) {}

    template <class Builder>
        requires(TextBuilder<Builder> && !std::convertible_to<const Builder&, std::string_view>)
    LazyText(const Builder& build)
        : builder_(&build), appendBuilt_(&appendBuiltBy<Builder>) {}

    LazyText(const LazyText&) = delete;
    LazyText& operator=(const LazyText&) = delete;

    // Adds the text to `out`, running the builder if there is one.
    void appendTo(std::string& out) const {
        if (appendBuilt_ != nullptr) {
            appendBuilt_(builder_, out);
        } else {
            out += text_;
        }
    }

private:
    template <class Builder>
    static void appendBuiltBy(const void* builder, std::string& out) {
        out += std::string_view(std::invoke(*static_cast<const Builder*>(builder)));
    }

    std::string_view text_;
    const void* builder_ = nullptr;
    void (*appendBuilt_)(const void*, std::string&) = nullptr;
};

}  // namespace tovalune::AppLog
