/*
 * Loads the edition libraries from paths set by build macros and gives tests fresh instances. A
 * load failure is recorded with gtest and returned as null, so callers check the pointer before
 * use.
 */
#include "plugin_under_test.h"

#include <gtest/gtest.h>

namespace lumeno_test {

const std::vector<Edition>& allEditions()
{
    static const std::vector<Edition> editions = {
        {1, LUMENO_EDITION1_PATH, 3, {0, 1, 2, -1, -1, -1}},
        {2, LUMENO_EDITION2_PATH, 6, {0, 2, 4, 1, 3, 5}},
        {3, LUMENO_EDITION3_PATH, 6, {0, 2, 4, 1, 3, 5}},
    };
    return editions;
}

// Editions count from 1; at() throws for a number outside the table, 0 included.
const Edition& edition(int number) { return allEditions().at(static_cast<std::size_t>(number - 1)); }

std::unique_ptr<vsthost::Plugin> createInstance(const Edition& edition)
{
    vsthost::LoadError error = vsthost::LoadError::None;
    std::string detail;
    auto library = vsthost::Library::open(edition.path, error, &detail);
    if (!library) {
        ADD_FAILURE() << edition.path << ": " << vsthost::describe(error) << " " << detail;
        return nullptr;
    }
    auto plugin = vsthost::Plugin::create(library, error);
    if (!plugin)
        ADD_FAILURE() << edition.path << ": " << vsthost::describe(error);
    return plugin;
}

// Gives one past the last changed byte, not a count of changes: if only byte 24 differs, the
// result is 25.
std::size_t PoisonedBuffer::written() const
{
    std::size_t last = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) != kPoison)
            last = i + 1;
    return last;
}

std::string editionName(int number) { return "edition" + std::to_string(number); }

}  // namespace lumeno_test
