/*
 * Fakes an HTTPS recognition service and provides helpers that load sample answers from the
 * fixture folder and split a multipart/form-data body into parts. The constructor generates a test
 * certificate authority in a temporary directory, starts a TLS loopback server and routes "/" to a
 * handler. That handler parses the form, asks the current answerer for a body, then records the
 * upload and wakes waiters. The answerer and uploads live in a shared State that the route
 * captures by shared_ptr, guarded by its mutex. waitForUploads blocks on State's condition
 * variable until enough uploads are recorded.
 */
#include "support/audd_fake_service.h"

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace tovalune::test {
namespace {

// TOVALUNE_TEST_FIXTURES must be defined when building; the sample answers sit in its audd
// subfolder.
std::filesystem::path fixtureFolder() {
    return std::filesystem::path(TOVALUNE_TEST_FIXTURES) / "audd";
}

// Strips only spaces and tabs, from both ends.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The value of `key` among the ";"-separated parameters of a header value, quotes removed.
std::optional<std::string> parameter(std::string_view header, std::string_view key) {
    // Starts after the first ';', so the leading value, such as the media type, is never read as a
    // parameter. For multipart/form-data; boundary="abc" with key boundary the result is abc.
    std::size_t start = header.find(';');
    while (start != std::string_view::npos) {
        const std::size_t end = header.find(';', start + 1);
        // For the last item end is npos and is passed as the length, which takes the rest of the
        // header.
        const std::string_view item = trimmed(header.substr(start + 1, end == std::string_view::npos ? end : end - start - 1));
        const std::size_t equals = item.find('=');
        // Keys match case-insensitively, and the first matching item wins.
        if (equals != std::string_view::npos && equalsIgnoringCase(trimmed(item.substr(0, equals)), key)) {
            std::string_view value = trimmed(item.substr(equals + 1));
            // Only a value quoted at both ends loses its quotes; quotes inside are left as they
            // are.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return std::string(value);
        }
        start = end;
    }
    return std::nullopt;
}

std::optional<FormPart> parsePart(std::string_view text) {
    // The first blank line splits the part: header lines before it, and the body after it kept
    // byte for byte.
    const std::size_t headEnd = text.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        return std::nullopt;
    }
    FormPart part;
    part.body = std::string(text.substr(headEnd + 4));
    std::string_view head = text.substr(0, headEnd);
    while (!head.empty()) {
        const std::size_t lineEnd = head.find("\r\n");
        const std::string_view line = head.substr(0, lineEnd);
        head = lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 2);
        const std::size_t colon = line.find(':');
        // A header line without a colon rejects the whole part. Other header names are skipped,
        // and a repeated one overwrites the earlier value.
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view name = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (equalsIgnoringCase(name, "Content-Disposition")) {
            // A part without a name parameter gets an empty name, and fileName stays absent when
            // no filename is given.
            part.name = parameter(value, "name").value_or("");
            part.fileName = parameter(value, "filename");
        } else if (equalsIgnoringCase(name, "Content-Type")) {
            part.contentType = std::string(value);
        }
    }
    return part;
}

}  // namespace

std::string auddSampleAnswer(std::string_view name) {
    const std::filesystem::path file = fixtureFolder() / (std::string(name) + ".json");
    // Read whole in binary mode so the fixture's bytes reach the client unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing AudD sample answer " + file.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::vector<FormPart>> parseMultipartForm(const CapturedRequest& request) {
    const std::optional<std::string> type = request.header("Content-Type");
    // Only a POST with a multipart/form-data type is parsed. Anything else yields none, which the
    // route answers with the no-file sample.
    if (request.method != "POST" || !type || !trimmed(*type).starts_with("multipart/form-data")) {
        return std::nullopt;
    }
    const std::optional<std::string> boundary = parameter(*type, "boundary");
    if (!boundary || boundary->empty()) {
        return std::nullopt;
    }
    const std::string delimiter = "--" + *boundary;
    std::string_view body = request.body;
    // The first delimiter must open the body, so a preamble is rejected.
    if (!body.starts_with(delimiter)) {
        return std::nullopt;
    }
    std::vector<FormPart> parts;
    std::size_t at = delimiter.size();
    // After each delimiter comes either "--", which ends the form and ignores any text after it,
    // or CRLF followed by a part. With boundary b, "--b\r\nX\r\n--b--" gives one part parsed from
    // X.
    while (true) {
        if (body.substr(at).starts_with("--")) {
            return parts;
        }
        if (!body.substr(at).starts_with("\r\n")) {
            return std::nullopt;
        }
        at += 2;
        // A part runs up to the next CRLF and delimiter. If there is none the form is rejected.
        const std::size_t next = body.find("\r\n" + delimiter, at);
        if (next == std::string_view::npos) {
            return std::nullopt;
        }
        std::optional<FormPart> part = parsePart(body.substr(at, next - at));
        if (!part) {
            return std::nullopt;
        }
        parts.push_back(std::move(*part));
        // Skips the CRLF and delimiter, landing on the "--" or CRLF checked next.
        at = next + 2 + delimiter.size();
    }
}

// Returns the first part with this name. The pointer points into parts and is valid only while
// this upload lives.
const FormPart* AudDUpload::part(std::string_view name) const {
    for (const FormPart& candidate : parts) {
        if (candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

std::optional<std::string> AudDUpload::field(std::string_view name) const {
    const FormPart* found = part(name);
    return found != nullptr ? std::optional<std::string>(found->body) : std::nullopt;
}

// Shared by the fake and its route handler, which holds its own shared_ptr copy.
struct AudDFakeService::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    Answerer answerer;
    std::vector<AudDUpload> uploads;
};

// Members initialise in declaration order: the directory, then the certificates generated into it,
// then the state the route captures.
AudDFakeService::AudDFakeService()
    : directory_("tovalune-audd"), pki_(TestPki::generate(directory_.path())), state_(std::make_shared<State>()) {
    LoopbackServerOptions options;
    options.tls = pki_.server;
    server_ = std::make_unique<LoopbackServer>(options);
    // A default answer, so an upload before any answerWith call still gets a body.
    answerWith({auddSampleAnswer("no_match_result_null")});
    server_->route("/", [state = state_](const CapturedRequest& request) {
        std::optional<std::vector<FormPart>> parts = parseMultipartForm(request);
        if (!parts) {
            // What the service says when it received no file.
            return Response::fixed(auddSampleAnswer("error_700_no_file_or_url"), "application/json");
        }
        AudDUpload upload{request, std::move(*parts)};
        Answerer answerer;
        std::size_t index = 0;
        {
            const std::lock_guard lock(state->mutex);
            answerer = state->answerer;
            // The index is the number of uploads recorded so far. The answerer runs outside the
            // lock, and the upload is recorded only after its answer is built.
            index = state->uploads.size();
        }
        std::string body = answerer(upload, index);
        {
            const std::lock_guard lock(state->mutex);
            state->uploads.push_back(std::move(upload));
        }
        // Notified after the push so waitForUploads sees the new count.
        state->changed.notify_all();
        return Response::fixed(std::move(body), "application/json");
    });
}

// Stops the server explicitly before the state and the certificate directory are torn down.
AudDFakeService::~AudDFakeService() { server_->stop(); }

std::string AudDFakeService::endpoint() const { return server_->url("/"); }

void AudDFakeService::answerWith(std::vector<std::string> bodies) {
    if (bodies.empty()) {
        throw std::invalid_argument("AudDFakeService needs at least one answer");
    }
    answerWith([bodies = std::move(bodies)](const AudDUpload&, std::size_t index) {
        // An index past the list repeats the last body: with {a, b}, uploads 0, 1 and 2 get a, b
        // and b.
        return bodies[std::min(index, bodies.size() - 1)];
    });
}

void AudDFakeService::answerWith(Answerer answerer) {
    const std::lock_guard lock(state_->mutex);
    state_->answerer = std::move(answerer);
}

std::vector<AudDUpload> AudDFakeService::uploads() const {
    const std::lock_guard lock(state_->mutex);
    return state_->uploads;
}

bool AudDFakeService::waitForUploads(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    // The predicate is checked first, so a count already reached returns true at once; false means
    // the timeout passed first.
    return state_->changed.wait_for(lock, timeout, [&] { return state_->uploads.size() >= count; });
}

}  // namespace tovalune::test
