#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/recognition/audd_configuration.h"
#include "platform/recognition/audd_recognition_service.h"
#include "platform/recognition/unavailable_recognition_service.h"
#include "platform/settings/user_defaults.h"
#include "support/temp_dir.h"

namespace tovalune::platform {
namespace {

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* saved = std::getenv(name)) {
            saved_ = saved;
        }
        set(value);
    }
    ~ScopedVariable() { set(saved_); }

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> saved_;
};

// A configuration folder of its own and no token in the environment.
class AudDConfigurationTest : public ::testing::Test {
protected:
    AudDConfigurationTest() { AppLog::configure(nullptr, sink); }
    ~AudDConfigurationTest() override { AppLog::configure(nullptr, nullptr); }

    std::filesystem::path writeTokenFile(const std::string& contents, mode_t mode) {
        const std::filesystem::path file = config.writeFile("Tovalune/audd-token", contents);
        ::chmod(file.c_str(), mode);
        return file;
    }
    std::vector<std::string> warnings() const {
        std::vector<std::string> texts;
        for (const RecordedLogEntry& entry : sink->entries()) {
            texts.push_back(entry.message);
        }
        return texts;
    }

    test::TempDir config{"tovalune-audd-config"};
    ScopedVariable configHome{"XDG_CONFIG_HOME", config.path().string()};
    ScopedVariable token{"AUDD_API_TOKEN", std::nullopt};
    ScopedVariable endpoint{"TOVALUNE_AUDD_ENDPOINT", std::nullopt};
    std::shared_ptr<MemoryLogSink> sink = std::make_shared<MemoryLogSink>();
};

TEST_F(AudDConfigurationTest, WithoutATokenTheSystemFactoryIsTheUnavailableOne) {
    const auto factory = makeSystemRecognitionSessionFactory();
    EXPECT_NE(dynamic_cast<UnavailableRecognitionSessionFactory*>(factory.get()), nullptr);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(AudDConfigurationTest, EnvironmentTokenComesFirstAndGoesToTheDefaultEndpoint) {
    writeTokenFile("from-file\n", 0600);
    const ScopedVariable fromEnvironment("AUDD_API_TOKEN", "  from-environment \n");
    const std::optional<AudDConfiguration> configuration = loadAudDConfiguration();
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->token.reveal(), "from-environment");
    EXPECT_EQ(configuration->endpoint, "https://api.audd.io/");
}

TEST_F(AudDConfigurationTest, TheTokenTakenAtStartReachesNoChildProcess) {
    // A stand-in opener first on PATH that writes down the environment it was given.
    const test::TempDir bin("tovalune-opener");
    const std::filesystem::path record = bin.file("environment");
    const std::filesystem::path opener = bin.writeFile("xdg-open", "#!/bin/sh\nenv > '" + record.string() + "'\n");
    ::chmod(opener.c_str(), 0755);
    const ScopedVariable path("PATH", bin.path().string() + ":" + std::getenv("PATH"));
    const ScopedVariable fromEnvironment("AUDD_API_TOKEN", "tok-kept-from-children");

    takeAudDTokenFromEnvironment();
    EXPECT_EQ(std::getenv("AUDD_API_TOKEN"), nullptr);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdg-open"), {QStringLiteral("https://example.com/")}), 0);
    std::ifstream written(record);
    const std::string environment{std::istreambuf_iterator<char>(written), {}};
    EXPECT_NE(environment.find("PATH="), std::string::npos) << environment;
    EXPECT_EQ(environment.find("AUDD_API_TOKEN"), std::string::npos);
    EXPECT_EQ(environment.find("tok-kept-from-children"), std::string::npos);

    // The program itself still has it.
    const std::optional<AudDConfiguration> configuration = loadAudDConfiguration();
    ASSERT_TRUE(configuration.has_value());
    EXPECT_EQ(configuration->token.reveal(), "tok-kept-from-children");

    // Taken again with the variable unset, nothing is kept.
    takeAudDTokenFromEnvironment();
    EXPECT_FALSE(loadAudDConfiguration().has_value());
}

TEST_F(AudDConfigurationTest, PrivateTokenFileEnablesRecognition) {
    writeTokenFile("file-token\n", 0600);
    const std::optional<AudDConfiguration> configuration = loadAudDConfiguration();
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->token.reveal(), "file-token");
    const auto factory = makeSystemRecognitionSessionFactory();
    EXPECT_NE(dynamic_cast<AudDRecognitionSessionFactory*>(factory.get()), nullptr);
    EXPECT_TRUE(factory->isAvailable());
}

TEST_F(AudDConfigurationTest, TokenFileOthersCouldReadOrThatIsNoFileIsRefusedByName) {
    const std::filesystem::path file = config.file("Tovalune/audd-token");
    struct Case {
        const char* label;
        std::function<void()> prepare;
        std::string why;
        AudDTokenFileState state;
    };
    const Case cases[] = {
        {"mode 0644", [&] { writeTokenFile("secret-token", 0644); }, "its mode is 0644, not 0600",
         AudDTokenFileState::readableByOthers},
        {"mode 0640", [&] { writeTokenFile("secret-token", 0640); }, "its mode is 0640, not 0600",
         AudDTokenFileState::readableByOthers},
        {"mode 0604", [&] { writeTokenFile("secret-token", 0604); }, "its mode is 0604, not 0600",
         AudDTokenFileState::readableByOthers},
        {"mode 0400", [&] { writeTokenFile("secret-token", 0400); }, "its mode is 0400, not 0600",
         AudDTokenFileState::unusable},
        {"mode 0620", [&] { writeTokenFile("secret-token", 0620); }, "its mode is 0620, not 0600",
         AudDTokenFileState::unusable},
        {"a link",
         [&] {
             const std::filesystem::path target = config.writeFile("elsewhere", "secret-token");
             ::chmod(target.c_str(), 0600);
             std::filesystem::create_symlink(target, file);
         },
         "it is a symbolic link", AudDTokenFileState::unusable},
        {"a folder", [&] { std::filesystem::create_directories(file); }, "it is not a regular file",
         AudDTokenFileState::unusable},
        {"empty", [&] { writeTokenFile(" \n", 0600); }, "it holds no usable token", AudDTokenFileState::unusable},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(file);
        sink->clear();
        c.prepare();
        // The windows see the refusal the recognition setup logs.
        EXPECT_EQ(currentAudDTokenFileState(), c.state) << c.label;
        EXPECT_FALSE(loadAudDConfiguration().has_value()) << c.label;
        EXPECT_EQ(warnings(), (std::vector<std::string>{"ignored the AudD token file " + file.string() + ": " + c.why}))
            << c.label;
    }
    std::filesystem::remove_all(file);
    writeTokenFile("secret-token", 0644);
    EXPECT_NE(dynamic_cast<UnavailableRecognitionSessionFactory*>(makeSystemRecognitionSessionFactory().get()),
              nullptr);
    for (const std::string& line : warnings()) {
        EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
    }
}

TEST_F(AudDConfigurationTest, TheFileStateIsTheOneTheSetupActsOn) {
    EXPECT_EQ(currentAudDTokenFileState(), AudDTokenFileState::missing);
    writeTokenFile("file-token\n", 0600);
    EXPECT_EQ(currentAudDTokenFileState(), AudDTokenFileState::usable);
    EXPECT_EQ(readAudDTokenFile(config.file("Tovalune/audd-token")).token, "file-token");
    // With a token in the environment the file is not read, so it has no state to show.
    writeTokenFile("file-token\n", 0644);
    const ScopedVariable fromEnvironment("AUDD_API_TOKEN", "from-environment");
    EXPECT_EQ(currentAudDTokenFileState(), std::nullopt);
    EXPECT_TRUE(loadAudDConfiguration().has_value());
    EXPECT_TRUE(warnings().empty());
}

TEST_F(AudDConfigurationTest, EndpointOverrideMustProtectTheToken) {
    struct Case {
        const char* address;
        std::optional<std::string> accepted;
    };
    const Case cases[] = {
        {"https://relay.example/audd/", "https://relay.example/audd/"},
        {"https://127.0.0.1:8443/", "https://127.0.0.1:8443/"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
        {"http://[::1]:8080/", "http://[::1]:8080/"},
        {"http://localhost:8080/", std::nullopt},
        {"http://api.audd.io/", std::nullopt},
        {"http://192.168.1.5/", std::nullopt},
        {"ftp://127.0.0.1/", std::nullopt},
        {"https://user:pass@relay.example/", std::nullopt},
        {"https:///nohost", std::nullopt},
        {"relay.example", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(validatedAudDEndpoint(c.address), c.accepted) << c.address;
    }

    const ScopedVariable fromEnvironment("AUDD_API_TOKEN", "t");
    {
        const ScopedVariable plain("TOVALUNE_AUDD_ENDPOINT", "http://api.audd.io/");
        EXPECT_FALSE(loadAudDConfiguration().has_value());
        ASSERT_EQ(warnings().size(), 1u);
        EXPECT_TRUE(warnings()[0].starts_with("ignored TOVALUNE_AUDD_ENDPOINT")) << warnings()[0];
    }
    const ScopedVariable local("TOVALUNE_AUDD_ENDPOINT", "http://127.0.0.1:9/");
    ASSERT_TRUE(loadAudDConfiguration());
    EXPECT_EQ(loadAudDConfiguration()->endpoint, "http://127.0.0.1:9/");
}

TEST(AudDToken, OnlyPrintableTextCounts) {
    EXPECT_EQ(normalizedAudDToken("\tabc123\r\n"), "abc123");
    EXPECT_EQ(normalizedAudDToken("   "), std::nullopt);
    EXPECT_EQ(normalizedAudDToken("two words"), std::nullopt);
    EXPECT_EQ(normalizedAudDToken("line\nbreak"), std::nullopt);
    EXPECT_EQ(normalizedAudDToken("caf\xc3\xa9"), std::nullopt);
}

}  // namespace
}  // namespace tovalune::platform
