#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/Command.h"
#include "platform/linux/JsonUserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/Consent.h"
#include "world/FixedCalendar.h"
#include "world/FullDisk.h"
#include "world/LoopbackServer.h"
#include "world/ScriptedLLM.h"
#include "world/ScriptedServices.h"
#include "world/SimLoop.h"
#include "world/TemporaryFolder.h"

namespace quillet::world {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class CommandLine : public ::testing::Test {
protected:
    CommandLine() {
        paths.home = folder.path();
        paths.config = folder.path() / "config";
        paths.data = folder.path() / "data";
        paths.runtime = folder.path() / "run";
    }
    int run(const std::vector<std::string>& words) {
        out.str("");
        err.str("");
        CommandContext context(paths, Log(makeNullLogSink(), Log::PrivateText::hide), out, err);
        std::vector<const char*> argv = {"quillet"};
        for (const auto& word : words)
            argv.push_back(word.c_str());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status =
            runCommandLine(static_cast<int>(argv.size()), argv.data(), allCommands(), context);
        printed = testing::internal::GetCapturedStdout() + out.str();
        complained = testing::internal::GetCapturedStderr() + err.str();
        return status;
    }
    /// The same, with a text on standard input.
    int filter(const std::string& input, const std::vector<std::string>& words) {
        std::istringstream in(input);
        auto* usual = std::cin.rdbuf(in.rdbuf());
        const int status = run(words);
        std::cin.rdbuf(usual);
        return status;
    }
    static void writeModel(const fs::path& where) {
        fs::create_directories(where / "am");
        fs::create_directories(where / "graph");
        std::ofstream(where / "am/final.mdl") << "model";
        std::ofstream(where / "graph/HCLG.fst") << "graph";
    }

    TemporaryFolder folder;
    Paths paths;
    std::ostringstream out;
    std::ostringstream err;
    std::string printed;
    std::string complained;
};

TEST_F(CommandLine, SaysWhatIsWrongAndHowItIsRight) {
    EXPECT_EQ(run({"frob"}), 2);
    EXPECT_NE(complained.find("There is no command \"frob\""), std::string::npos) << complained;
    EXPECT_EQ(run({"history", "list", "--limit", "0"}), 2);
    EXPECT_EQ(run({"settings", "set", "autoSendDelay"}), 2);
    EXPECT_EQ(run({"settings", "set", "autoSendDelay", "soon"}), 1);
    EXPECT_NE(complained.find("a number of seconds from 0 to 60"), std::string::npos);
    for (const auto& line : std::vector<std::vector<std::string>>{
             {"clean", "-x"},
             {"clean", "foo"},
             {"vocabulary", "add", "get hub", "GitHub", "extra"},
             {"history", "list", "--nonsense"},
             {"settings", "nothing"},
             {"vocabulary", "reset-learned", "--yes", "--dry-run"}})
        EXPECT_EQ(run(line), 2) << line.back();
    // A key that was pasted into the wrong field is not repeated.
    EXPECT_EQ(run({"settings", "set", "llmBaseURL", "sk-secret"}), 1);
    EXPECT_EQ(complained.find("sk-secret"), std::string::npos);
    EXPECT_EQ(run({"settings", "set", "sttEndpoint", "https://me:sk-secret@host.example/v1"}), 1);
    EXPECT_EQ(run({"keys", "set", "llmAPIKey", "sk-secret"}), 2);
    EXPECT_NE(complained.find("standard input"), std::string::npos);
    EXPECT_EQ(complained.find("sk-secret"), std::string::npos);
    EXPECT_EQ(run({"toggle"}), 3);
    EXPECT_EQ(run({"status", "--json"}), 3);
    EXPECT_EQ(json::parse(printed)["running"], false);
    EXPECT_EQ(run({"history", "delete-all"}), 1);
    EXPECT_NE(complained.find("--yes"), std::string::npos);
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(run({"--help"}), 0);
    for (const auto& command : allCommands())
        EXPECT_NE(printed.find(command.group.empty() ? command.name : command.group),
                  std::string::npos);
}

TEST_F(CommandLine, KeepsTheVocabularyAndPassesItOn) {
    EXPECT_EQ(run({"vocabulary", "add", "get hub", "GitHub"}), 0);
    EXPECT_EQ(run({"vocabulary", "add", "$1 .*", "\\$0"}), 0);
    EXPECT_EQ(run({"vocabulary", "add", "abc", "x"}), 1);
    EXPECT_NE(complained.find("English ≥ 4"), std::string::npos);
    EXPECT_EQ(run({"vocabulary", "remove", "get hub", "Gitlab"}), 1);
    EXPECT_EQ(run({"vocabulary", "export"}), 0);
    const auto exported = folder.path() / "pairs.json";
    std::ofstream(exported) << printed;
    EXPECT_EQ(run({"vocabulary", "remove", "get hub", "GitHub"}), 0);
    EXPECT_EQ(run({"vocabulary", "import", exported}), 0);
    EXPECT_EQ(run({"vocabulary", "list", "--json"}), 0);
    EXPECT_EQ(json::parse(printed).size(), 2U);
    EXPECT_EQ(run({"vocabulary", "reset-learned"}), 1);
    EXPECT_NE(complained.find("Delete 0 auto-learned entries?"), std::string::npos);

    std::ofstream(exported) << R"({"江纳森": "Jonathan", "Git": "git", "": "y", "number": 3})";
    EXPECT_EQ(run({"vocabulary", "import", exported}), 0);
    EXPECT_EQ(printed, "Pairs imported: 2.\nLeft out, for they are no usable pairs: 2.\n");
    std::ofstream(exported) << std::string(200'000, '[');
    EXPECT_EQ(run({"vocabulary", "import", exported}), 1);
    std::ofstream(exported) << "[{}]";
    EXPECT_EQ(run({"vocabulary", "import", exported}), 1);
    EXPECT_NE(complained.find("no pair that could be used"), std::string::npos);
    for (const auto* broken : {"3", "{\"a\": ", ""}) {
        std::ofstream(exported) << broken;
        EXPECT_EQ(run({"vocabulary", "import", exported}), 1);
        EXPECT_NE(complained.find("holds no vocabulary"), std::string::npos);
    }
    EXPECT_EQ(run({"vocabulary", "import", folder.path() / "nothing"}), 1);
}

TEST_F(CommandLine, CleansTranscriptsAsADictationIsCleaned) {
    EXPECT_EQ(run({"vocabulary", "add", "get hub", "GitHub"}), 0);
    EXPECT_EQ(filter("看一下get hub , 然后……review example点com\n", {"clean"}), 0);
    EXPECT_EQ(printed, "看一下GitHub，然后，review example.com\n");
    EXPECT_EQ(filter("然后……review 一下 get hub , 好吗", {"clean", "--raw"}), 0);
    EXPECT_EQ(printed, "然后……review 一下 GitHub，好吗\n");
    EXPECT_EQ(filter(" 1 Main St \n", {"snippets", "add", "我的地址"}), 0);
    EXPECT_EQ(filter("插入我的地址。", {"clean"}), 0);
    EXPECT_EQ(printed, " 1 Main St ");
    EXPECT_EQ(filter("\xFF 好", {"clean", "--json"}), 0);
    EXPECT_EQ(json::parse(printed)["text"], "\uFFFD 好");
}

TEST_F(CommandLine, KeepsSnippetsByteForByte) {
    const std::string text = "  $1 \\ .*\n\ttwo ";
    EXPECT_EQ(run({"snippets", "add", "我的地址", text}), 0);
    EXPECT_EQ(run({"snippets", "add", "我的，地址！", "other"}), 1) << "it is said the same way";
    EXPECT_EQ(run({"snippets", "add", "我", "other"}), 1);
    EXPECT_EQ(run({"snippets", "list", "--json"}), 0);
    EXPECT_EQ(json::parse(printed)[0]["text"], text);
    EXPECT_EQ(run({"snippets", "remove", "我的地址"}), 0);
    EXPECT_EQ(run({"snippets", "remove", "我的地址"}), 1);
}

TEST_F(CommandLine, ChangesSettingsAndProfilesForGood) {
    EXPECT_EQ(run({"settings", "set", "selectedLanguage", "English"}), 0);
    EXPECT_EQ(run({"settings", "get", "selectedLanguage"}), 0);
    EXPECT_EQ(printed, "English\n");
    EXPECT_EQ(run({"settings", "list", "--json"}), 0);
    EXPECT_EQ(json::parse(printed)["selectedLanguage"], "English");
    EXPECT_EQ(run({"profiles", "set", "org.example.chat", "--send-key", "cmdEnter", "--auto-send",
                   "true", "--delay", "2"}),
              0);
    EXPECT_EQ(run({"profiles", "delete", "md.obsidian"}), 0);
    EXPECT_EQ(run({"profiles", "delete", "md.obsidian"}), 1);
    EXPECT_EQ(run({"profiles", "list", "--json"}), 0);
    const auto profiles = json::parse(printed);
    EXPECT_EQ(profiles.size(), 20U);
    EXPECT_NE(printed.find("org.example.chat"), std::string::npos);
    EXPECT_EQ(run({"history", "list", "--json"}), 0);
    EXPECT_EQ(json::parse(printed), json::array());
}

TEST_F(CommandLine, PresetsSetUpBothServices) {
    EXPECT_EQ(run({"presets", "apply", "nonsense"}), 1);
    EXPECT_NE(complained.find("quillet presets list"), std::string::npos) << complained;
    EXPECT_EQ(run({"presets", "apply", "cloudflare"}), 0);
    for (const auto* step : {"cloudflareAccount", "keys set cloudflareToken", "keys set llmAPIKey",
                             "sttEngineType cloud", "llmEnabled true"})
        EXPECT_NE(printed.find(step), std::string::npos) << step;
    EXPECT_EQ(run({"presets", "list", "--json"}), 0);
    for (const auto& preset : json::parse(printed))
        EXPECT_EQ(preset["inForce"], preset["id"] == "cloudflare");
    EXPECT_EQ(run({"test-connection", "llm"}), 1);
    EXPECT_NE(complained.find("LLM not configured"), std::string::npos) << complained;
    EXPECT_EQ(run({"settings", "set", "llmEnabled", "true"}), 0);
    EXPECT_EQ(run({"test-connection", "llm", "--json"}), 1);
    EXPECT_NE(printed.find("ACCOUNT_ID"), std::string::npos) << printed;
    EXPECT_EQ(run({"test-connection", "fax"}), 2);
}

TEST_F(CommandLine, RefineGivesBackWhatTheModelDoesNotImprove) {
    const std::string said = "um hello hello there\n";
    EXPECT_EQ(filter(said, {"refine"}), 1);
    EXPECT_EQ(printed, said);
    EXPECT_NE(complained.find("The output mode is raw"), std::string::npos) << complained;
    EXPECT_EQ(filter(said, {"refine", "--mode", "smart"}), 1);
    EXPECT_EQ(printed, said);
    EXPECT_NE(complained.find("LLM not configured"), std::string::npos) << complained;
    EXPECT_EQ(filter(said, {"refine", "--mode", "raw"}), 2);
    EXPECT_EQ(filter(said, {"refine", "--mode", "smart", "--translate"}), 2);

    // The keys of whoever runs the tests are nobody's business.
    JsonUserDefaults(paths.defaultsFile(), Log(makeNullLogSink(), Log::PrivateText::hide))
        .set("secretHosts", {{"llmAPIKey", "elsewhere.example"}});
    LoopbackServer server;
    run({"settings", "set", "llmBaseURL", server.url("/v1")});
    run({"settings", "set", "llmEnabled", "true"});
    EXPECT_EQ(filter(said, {"refine"}), 1);
    EXPECT_NE(complained.find("quillet consent allow"), std::string::npos) << complained;
    EXPECT_EQ(server.requests().size(), 0U);
    run({"consent", "list", "--json"});
    const auto listed = json::parse(printed);
    EXPECT_EQ(listed.at(0).at("decision"), "not asked");
    EXPECT_EQ(run({"consent", "allow", listed.at(0).at("service")}), 0) << complained;
    EXPECT_EQ(run({"consent", "allow", "everything"}), 1);
    const auto says = [&server](const char* reply) {
        server.answer(200, ScriptedLLM::responseWith(reply));
    };
    says("Hello there.");
    EXPECT_EQ(filter(said, {"refine"}), 0) << complained;
    EXPECT_EQ(printed, "Hello there.\n");
    server.answer(503, "secret text of the server");
    EXPECT_EQ(filter(said, {"refine", "--mode", "polish"}), 1);
    EXPECT_EQ(printed, said);
    EXPECT_EQ(complained, "quillet: LLM HTTP 503\n");
    says("Guten Tag");
    EXPECT_EQ(filter(said, {"refine", "--translate", "German"}), 0) << complained;
    EXPECT_NE(server.requests().back().find("voice dictation into German."), std::string::npos);
    says("Bonjour");
    EXPECT_EQ(filter("", {"refine", "--command", "greet in French", "--json"}), 0) << complained;
    EXPECT_EQ(json::parse(printed)["text"], "Bonjour");
    EXPECT_NE(server.requests().back().find("(No text selected"), std::string::npos);
    EXPECT_EQ(filter(" \n", {"refine", "--translate"}), 0);
    EXPECT_EQ(printed, " \n");
}

TEST_F(CommandLine, InstallsModelsFromFoldersAndArchivesWhole) {
    const auto source = folder.path() / "some-model-0.1";
    writeModel(source);
    EXPECT_EQ(run({"models", "install", source.string(), "--language", "en"}), 0) << complained;
    const auto archive = folder.path() / "model.tar.gz";
    const auto pack =
        "tar -C " + folder.path().string() + " -czf " + archive.string() + " some-model-0.1";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    EXPECT_EQ(run({"models", "install", archive.string(), "--language", "zh"}), 0) << complained;
    EXPECT_TRUE(fs::exists(paths.models() / "zh/am/final.mdl"));
    EXPECT_EQ(run({"models", "list", "--json"}), 0);
    EXPECT_EQ(json::parse(printed)["models"].size(), 2U);

    // What is no model is refused, and what was there stays.
    const auto broken = folder.path() / "broken";
    fs::create_directories(broken);
    EXPECT_EQ(run({"models", "install", broken.string(), "--language", "en"}), 1);
    EXPECT_NE(complained.find("acoustic model"), std::string::npos) << complained;
    EXPECT_EQ(run({"models", "install", (folder.path() / "none").string(), "--language", "en"}), 1);
    std::ofstream(folder.path() / "bad.zip") << "not an archive";
    EXPECT_EQ(run({"models", "install", (folder.path() / "bad.zip").string(), "--language", "en"}),
              1);
    EXPECT_EQ(run({"models", "install", source.string(), "--language", "../etc"}), 1);
    EXPECT_TRUE(fs::exists(paths.models() / "en/am/final.mdl"));
    EXPECT_EQ(run({"models", "remove", "en"}), 0);
    EXPECT_EQ(run({"models", "remove", "en"}), 1);
}

TEST_F(CommandLine, ModelsOfTheSystemServeUntilTheUserHasOneAndAreNotRemoved) {
    paths.systemModels = folder.path() / "system";
    writeModel(paths.systemModels / "en");
    const auto folderOf = [this] {
        EXPECT_EQ(run({"models", "list", "--json"}), 0);
        const auto models = json::parse(printed)["models"];
        return models.size() == 1 ? models[0]["folder"].get<std::string>() : printed;
    };
    EXPECT_EQ(folderOf(), (paths.systemModels / "en").string());
    EXPECT_EQ(run({"models", "remove", "en"}), 1);
    EXPECT_NE(complained.find("came with the system"), std::string::npos) << complained;
    const auto source = folder.path() / "mine";
    writeModel(source);
    EXPECT_EQ(run({"models", "install", source.string(), "--language", "en"}), 0) << complained;
    EXPECT_EQ(folderOf(), (paths.models() / "en").string());
    EXPECT_EQ(run({"models", "remove", "en"}), 0);
    EXPECT_EQ(folderOf(), (paths.systemModels / "en").string());
}

TEST(JsonUserDefaults, KeepsTwoWritersChangesAndSetsDamagedFilesAside) {
    const TemporaryFolder folder;
    const auto file = folder.path() / "config/defaults.json";
    const Log log(makeNullLogSink(), Log::PrivateText::hide);
    JsonUserDefaults one(file, log);
    JsonUserDefaults two(file, log);
    EXPECT_TRUE(one.set("a", 1));
    EXPECT_TRUE(two.set("b", 2));
    EXPECT_TRUE(one.set("c", 3));
    JsonUserDefaults three(file, log);
    EXPECT_EQ(three.get("a"), json(1));
    EXPECT_EQ(three.get("b"), json(2));
    EXPECT_EQ(three.get("c"), json(3));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    std::ofstream(file) << "{\"a\": 1, \"b";
    JsonUserDefaults damaged(file, log);
    EXPECT_FALSE(damaged.get("a"));
    EXPECT_TRUE(damaged.set("d", 4));
    std::ifstream aside(file.string() + ".damaged");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "{\"a\": 1, \"b");
}

TEST(JsonUserDefaults, TellsOfOtherProcessesChangesOnly) {
    const TemporaryFolder folder;
    const auto file = folder.path() / "defaults.json";
    const Log log(makeNullLogSink(), Log::PrivateText::hide);
    CommandLoop loop;
    JsonUserDefaults own(file, log);
    int told = 0;
    own.onExternalChange([&] { ++told; });
    own.watch(loop);
    EXPECT_TRUE(own.set("mine", 1));
    JsonUserDefaults other(file, log);
    EXPECT_TRUE(other.set("theirs", 2));
    while (told == 0)
        loop.waitAndDrainOne();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(own.get("theirs"), json(2));

    // Found by a change of our own before the file's watcher could tell.
    EXPECT_TRUE(other.set("theirs", 3));
    EXPECT_TRUE(own.set("mine", 4));
    loop.drain();
    EXPECT_EQ(told, 2);
}

TEST(JsonUserDefaults, WhatCouldNotBeWrittenHoldsAndIsWrittenWhenItCanBe) {
    const TemporaryFolder folder;
    const auto file = folder.path() / "defaults.json";
    const Log log(makeNullLogSink(), Log::PrivateText::hide);
    JsonUserDefaults own(file, log);
    EXPECT_TRUE(own.set("consent", "allowed"));
    EXPECT_TRUE(own.set("old", 1));
    {
        const FullDisk full(0);
        EXPECT_FALSE(own.set("consent", "denied"));
        EXPECT_FALSE(own.remove("old"));
    }
    JsonUserDefaults other(file, log);
    EXPECT_TRUE(other.set("theirs", 2));
    {
        const FullDisk full(0);
        EXPECT_FALSE(own.set("mine", 3));
        EXPECT_EQ(own.get("consent"), json("denied"));
        EXPECT_EQ(own.get("theirs"), json(2));
    }
    EXPECT_TRUE(own.set("another", 4));
    const JsonUserDefaults later(file, log);
    EXPECT_EQ(later.get("consent"), json("denied"));
    EXPECT_FALSE(later.get("old"));
    EXPECT_EQ(later.get("mine"), json(3));
    EXPECT_EQ(later.get("theirs"), json(2));
}

/// One of the processes that share the file, as it was when it read it.
struct Process {
    explicit Process(const fs::path& file) : defaults(file, log) {}

    Log log{makeNullLogSink(), Log::PrivateText::hide};
    SimLoop loop;
    FixedCalendar calendar;
    NotificationCenter notifications;
    ScriptedKeychain keychain;
    JsonUserDefaults defaults;
    AppSettings settings{defaults, keychain, notifications, log};
    Consent consent{loop, defaults, calendar, notifications};

    void storeKey(const std::string& name, const std::string& url) {
        SimScheduler scheduler(loop);
        TaskScope tasks(loop);
        auto store = [&]() -> asio::awaitable<void> {
            (void)co_await settings.setSecret(name, "a key", url);
        };
        tasks.spawn(store());
        scheduler.drain();
    }
};

TEST(JsonUserDefaults, TwoProcessesKeepEachOthersDecisionsSettingsAndKeys) {
    const TemporaryFolder folder;
    const auto file = folder.path() / "defaults.json";
    (void)Process(file);  // the first start
    Process command(file);
    Process application(file);
    const auto a = *Consent::parse("speech@a.example");
    const auto b = *Consent::parse("speech@b.example");
    application.consent.decide(b, ConsentDecision::denied);
    application.settings.change([](QuilletSettings& settings) { settings.autoSend = true; });
    application.storeKey("llmAPIKey", "https://model.example/v1");
    command.consent.decide(a, ConsentDecision::allowed);
    EXPECT_TRUE(command.settings.setFromText("sttModel", "whisper"));
    command.storeKey("sttAPIKey", "https://speech.example/v1");

    const Process later(file);
    EXPECT_EQ(later.consent.decision(a), ConsentDecision::allowed);
    EXPECT_EQ(later.consent.decision(b), ConsentDecision::denied);
    EXPECT_TRUE(later.settings.record().autoSend);
    EXPECT_EQ(later.settings.record().sttModel, "whisper");
    EXPECT_EQ(later.settings.secretHost("llmAPIKey"), "model.example");
    EXPECT_EQ(later.settings.secretHost("sttAPIKey"), "speech.example");
}

}  // namespace
}  // namespace quillet::world
