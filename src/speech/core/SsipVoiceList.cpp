/*
 * Cuts the reply into lines and each data line into three tab-separated fields, moving a view
 * forward so that the text is scanned only once.
 */
#include "speech/core/SsipVoiceList.h"

namespace voxmira {

std::vector<SsipVoice> parseSsipVoiceList(std::string_view reply)
{
    std::vector<SsipVoice> voices;
    while (!reply.empty()) {
        const std::size_t end = reply.find('\n');
        std::string_view line = reply.substr(0, end);
        // Advanced before any line is skipped, so the loop always ends.
        reply = end == std::string_view::npos ? std::string_view() : reply.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // The closing "249 OK" line has a blank at index 3 and is dropped here.
        if (line.size() < 4 || line[3] != '-')
            continue;
        line.remove_prefix(4);
        std::string_view fields[3];
        for (std::string_view& f : fields) {
            const std::size_t tab = line.find('\t');
            f = line.substr(0, tab);
            line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
        }
        if (!fields[0].empty())
            voices.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[2])});
    }
    return voices;
}

} // namespace voxmira
