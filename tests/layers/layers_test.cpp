// The layers of src/ and the arrows between them. Every #include of a layer's header (<store/…>,
// or a "…" include that reaches into another folder of src/) is an arrow; an arrow the table
// below does not allow fails the build's tests.

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Graph = std::map<std::string, std::set<std::string>>;

// Which layers each folder of src/ may include directly. A new folder gets a line here (and its
// place in the README's layer picture); an arrow a layer needs is added to its line.
const Graph kMayUse = {
    {"rules", {}},
    {"store", {}},
    {"session", {"store"}},
    {"banks", {"store"}},
    {"exchange", {"store", "rules"}},
    {"import", {"store", "rules"}},
    {"ui", {"session", "store"}},
    {"print", {"ui", "session", "store", "rules"}},
    {"export", {"ui", "session", "store"}},
    {"docs", {"ui", "session", "store", "rules"}},
    {"dirs", {"ui", "session", "store", "rules", "banks"}},
    {"search", {"ui", "session", "store"}},
    {"exchangeui", {"exchange", "ui", "session", "store", "rules"}},
    {"app",
     {"docs", "dirs", "search", "print", "export", "ui", "session", "store", "banks", "exchange",
      "exchangeui", "import", "rules"}},
};

// The layer a path under `src` lies in, or "" outside src.
std::string layerOf(const fs::path& src, const fs::path& file)
{
    const fs::path rel = fs::weakly_canonical(file).lexically_relative(fs::weakly_canonical(src));
    if (rel.empty() || *rel.begin() == "..")
        return {};
    return std::next(rel.begin()) == rel.end() ? std::string() : rel.begin()->string();
}

// Every arrow of the tree under `src` that `graph` does not allow, and every folder it does not
// know, as "file:line: from -> to" lines.
std::vector<std::string> violations(const fs::path& src, const Graph& graph)
{
    std::vector<std::string> found;
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(src))
        if (entry.is_directory())
            folders.insert(entry.path().filename().string());
    for (const auto& folder : folders)
        if (!graph.count(folder))
            found.push_back(folder + ": a folder of src/ that the layer table does not list");

    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const fs::path& file = entry.path();
        const std::string ext = file.extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        const std::string from = layerOf(src, file);
        if (from.empty() || !graph.count(from))
            continue;
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include))
                continue;
            const fs::path target = m[2].str();
            std::string to;
            if (m[1] == "<") {
                const std::string first = target.begin()->string();
                if (std::next(target.begin()) != target.end() && folders.count(first))
                    to = first;
            } else if (fs::exists(file.parent_path() / target)) {
                to = layerOf(src, file.parent_path() / target);
            } else if (fs::exists(src / target)) {
                to = layerOf(src, src / target);
            }
            if (to.empty() || to == from || graph.at(from).count(to))
                continue;
            found.push_back(fs::relative(file, src).string() + ":" + std::to_string(number) + ": " +
                            from + " -> " + to);
        }
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

TEST(Layers, everyIncludeOfSrcFollowsTheTable)
{
    const auto found = violations(KVITAL_SOURCE_DIR "/src", kMayUse);
    EXPECT_TRUE(found.empty()) << joined(found);
}

TEST(Layers, theTableHasNoCycle)
{
    // Depth-first from every layer; a layer met again on the current path closes a cycle.
    std::map<std::string, int> state; // 1 on the path, 2 done
    std::vector<std::string> path;
    std::string cycle;
    std::function<void(const std::string&)> visit = [&](const std::string& layer) {
        state[layer] = 1;
        path.push_back(layer);
        for (const auto& next : kMayUse.at(layer)) {
            ASSERT_TRUE(kMayUse.count(next)) << layer << " may use the unknown layer " << next;
            if (state[next] == 1 && cycle.empty())
                for (const auto& l : path)
                    cycle += l + " -> ";
            else if (state[next] == 0)
                visit(next);
        }
        path.pop_back();
        state[layer] = 2;
    };
    for (const auto& [layer, uses] : kMayUse)
        if (state[layer] == 0)
            visit(layer);
    EXPECT_TRUE(cycle.empty()) << cycle;
}

TEST(Layers, aForbiddenArrowIsFoundInEitherFormOfInclude)
{
    const fs::path root =
        fs::temp_directory_path() / ("kvital-layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const fs::path& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    write("docs/page.cpp", "#include \"page.h\"\n"
                           "#include <store/table.h>\n"
                           "#include <QWidget>\n"
                           "#include <print/forms.h>\n"
                           "  #  include \"../export/sheet.h\"\n");
    write("docs/page.h", "#include <sys/stat.h>\n");
    write("store/table.h", "");
    write("print/forms.h", "");
    write("export/sheet.h", "");
    write("mystery/x.h", "");
    const Graph graph = {{"docs", {"store"}}, {"store", {}}, {"print", {}}, {"export", {}}};
    const auto found = violations(root, graph);
    fs::remove_all(root);
    EXPECT_EQ(found, (std::vector<std::string>{
                         "mystery: a folder of src/ that the layer table does not list",
                         "docs/page.cpp:4: docs -> print",
                         "docs/page.cpp:5: docs -> export",
                     }))
        << joined(found);
}

} // namespace
