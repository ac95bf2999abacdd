#include "core/saves/RclonePlace.h"

#include "core/platform/FileOps.h"
#include "core/platform/Rclone.h"

#include <nlohmann/json.hpp>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace saves {

const char* const rcloneTemporaryEnding = ".brimvale-tmp";

namespace {

using platform::Result;

// The exit statuses rclone gives for what it did not find.
const unsigned long directoryNotFound = 3;
const unsigned long fileNotFound = 4;

// How long one rclone run may take: a question (a listing, a check, a removal), and a transfer,
// which is given a minute more for every 2 MiB (as slow as 32 KiB a second still finishes).
const int askMs = 60000;
int TransferMs(long long bytes) {
    return static_cast<int>(60000 + std::min<long long>(bytes / 32, 3600000));
}

// Whether `remote` is written as rclone names a remote: "name:path", or ":backend…:path" for a
// remote given whole. Anything else rclone would take for a local folder.
bool NamesRemote(const wxString& remote) {
    const int colon = remote.Find(':');
    if (colon == wxNOT_FOUND)
        return false;
    if (colon == 0)
        return true;
    const wxString name = remote.Left(colon);
    if (name.StartsWith("-") || name.StartsWith(" ") || name.EndsWith(" "))
        return false;
    for (const wxUniChar c : name)
        if (!(wxIsalnum(c) || c == '_' || c == '-' || c == '.' || c == ' ' || c == '+' || c == '@'))
            return false;
    return true;
}

// Whether `path` is a path inside a place: relative, '/' between parts, none empty, "." or "..".
bool InsidePlace(const wxString& path) {
    if (path.empty())
        return false;
    wxStringTokenizer parts(path, "/", wxTOKEN_RET_EMPTY_ALL);
    while (parts.HasMoreTokens()) {
        const wxString part = parts.GetNextToken();
        if (part.empty() || part == "." || part == "..")
            return false;
    }
    return true;
}

// The temporary name of `path` while its copy is made: hidden, beside it.
wxString TemporaryPath(const wxString& path) {
    const int slash = path.Find('/', true);
    const wxString folder = slash == wxNOT_FOUND ? wxString() : path.Left(slash + 1);
    const wxString name = slash == wxNOT_FOUND ? path : path.Mid(slash + 1);
    return folder + "." + name + rcloneTemporaryEnding;
}

Result AlreadyThere(const wxString& path) {
    return Result::Failure(
        EEXIST, wxString::Format(
                    _("%s is in the place already, and a file there is never replaced."), path));
}

class RclonePlace : public CopyPlace {
public:
    RclonePlace(const wxString& remote, const wxString& configFile)
        : remote_(remote), configFile_(configFile) {}

    wxString Describe() const override { return "rclone:" + remote_; }

    Result Reach() override {
        if (!NamesRemote(remote_))
            return NoRemote();
        const Result listed = Run(
            {"lsjson", "--max-depth", "1", "--no-mimetype", "--no-modtime", "--", remote_}, askMs);
        // The remote answers; the folder the player named is made on first use.
        if (!listed && listed.Code() == directoryNotFound)
            return Run({"mkdir", "--", remote_}, askMs);
        return listed;
    }

    Result Put(const wxString& localFile, const wxString& path) override {
        const Result target = CheckPath(path);
        if (!target)
            return target;
        const Result readable = platform::CanRead(localFile);
        if (!readable)
            return readable;
        const wxString final = At(path);
        const wxString temporary = At(TemporaryPath(path));

        // Never over a file that is there: asked first, and asked again by rclone itself as it
        // moves the copy into place (--ignore-existing).
        bool there = false;
        const Result asked = Stat(final, &there);
        if (!asked)
            return asked;
        if (there)
            return AlreadyThere(path);

        // --ignore-times: a temporary left by an earlier attempt is written over, whatever its
        // size and time.
        const Result copied = Run({"copyto", "--ignore-times", "--", localFile, temporary},
                                  TransferMs(wxFileName::GetSize(localFile).GetValue()));
        if (!copied) {
            RemoveQuietly(temporary);
            return copied;
        }
        const Result moved = Run({"moveto", "--ignore-existing", "--", temporary, final},
                                 TransferMs(wxFileName::GetSize(localFile).GetValue()));
        if (!moved) {
            // What is under the final name now (if anything) is not known to be this copy.
            RemoveQuietly(temporary);
            return moved;
        }
        // rclone skips the move without a word where the final name is taken: the temporary is
        // then still there. (Its --error-on-no-transfer cannot tell: a move made by the server
        // counts as no transfer either.)
        bool skipped = false;
        const Result looked = Stat(temporary, &skipped);
        if (!looked || skipped) {
            RemoveQuietly(temporary);
            return looked ? AlreadyThere(path) : looked;
        }
        // The file under the final name is this copy: unless its bytes are the backup's, it
        // goes again (the backup itself is still here to be copied another time).
        const Result same = SameBytes(final, localFile);
        if (!same)
            RemoveQuietly(final);
        return same;
    }

    Result Fetch(const wxString& path, const wxString& localFile) override {
        const Result source = CheckPath(path);
        if (!source)
            return source;
        if (platform::ExistsNoFollow(localFile))
            return Result::Failure(EEXIST, wxString::Format(_("%s is there already."), localFile));
        // rclone writes a file of its own; the copy into place is ours: on disk before it takes
        // its name, never over another file.
        const wxString downloaded =
            platform::TemporaryNameBeside(localFile, platform::TemporaryPurpose::Copy);
        Result fetched =
            Run({"copyto", "--ignore-times", "--", At(path), downloaded}, TransferMs(16 << 20));
        if (fetched)
            fetched = platform::CopyFileNoReplace(downloaded, localFile);
        if (platform::ExistsNoFollow(downloaded))
            (void)platform::RemoveFile(downloaded);
        return fetched;
    }

    Result List(const wxString& folder, std::vector<PlaceFile>* files) override {
        files->clear();
        if (!NamesRemote(remote_))
            return NoRemote();
        wxString inside = folder;
        while (inside.EndsWith("/"))
            inside.RemoveLast();
        if (!inside.empty() && !InsidePlace(inside))
            return NotInside(folder);
        std::string listing;
        const Result listed = Run({"lsjson", "-R", "--files-only", "--no-mimetype", "--no-modtime",
                                   "--", inside.empty() ? remote_ : At(inside)},
                                  askMs, &listing);
        if (!listed && listed.Code() == directoryNotFound)
            return Result::Success(); // a folder not made yet holds nothing
        if (!listed)
            return listed;
        const nlohmann::json entries = nlohmann::json::parse(listing, nullptr, false);
        if (!entries.is_array())
            return Unreadable(_("rclone's listing could not be read."));
        const wxString prefix = inside.empty() ? wxString() : inside + "/";
        for (const nlohmann::json& entry : entries) {
            const auto name = entry.find("Path");
            const auto size = entry.find("Size");
            if (!entry.is_object() || name == entry.end() || !name->is_string()) {
                files->clear();
                return Unreadable(_("rclone's listing could not be read."));
            }
            const wxString relative = wxString::FromUTF8(name->get<std::string>());
            if (relative.EndsWith(rcloneTemporaryEnding))
                continue;
            PlaceFile file;
            file.path = prefix + relative;
            file.size =
                size != entry.end() && size->is_number_integer() ? size->get<long long>() : -1;
            files->push_back(file);
        }
        return Result::Success();
    }

    Result Remove(const wxString& path) override {
        const Result target = CheckPath(path);
        if (!target)
            return target;
        return Run({"deletefile", "--", At(path)}, askMs);
    }

    std::optional<long long> FreeBytes() override {
        if (!NamesRemote(remote_))
            return std::nullopt;
        std::string answer;
        if (!Run({"about", "--json", "--", remote_}, askMs, &answer))
            return std::nullopt;
        const nlohmann::json about = nlohmann::json::parse(answer, nullptr, false);
        if (!about.is_object())
            return std::nullopt;
        const auto free = about.find("free");
        if (free == about.end() || !free->is_number_integer())
            return std::nullopt; // many remotes cannot tell
        return free->get<long long>();
    }

private:
    // `path` of the place, as rclone names it.
    wxString At(const wxString& path) const {
        return remote_.EndsWith(":") || remote_.EndsWith("/") ? remote_ + path
                                                              : remote_ + "/" + path;
    }

    Result NoRemote() const {
        return Result::Failure(
            EINVAL, wxString::Format(_("\u201c%s\u201d names no rclone remote; it is written as "
                                       "remote:path, the remote as rclone config names it."),
                                     remote_));
    }
    static Result NotInside(const wxString& path) {
        return Result::Failure(
            EINVAL, wxString::Format(_("\u201c%s\u201d is no path inside the place."), path));
    }
    static Result Unreadable(const wxString& why) { return Result::Failure(EIO, why); }

    Result CheckPath(const wxString& path) const {
        if (!NamesRemote(remote_))
            return NoRemote();
        return InsidePlace(path) ? Result::Success() : NotInside(path);
    }

    // One rclone run with the flags of a program that works unseen: no question asked, one try,
    // a server that stops answering given up within seconds, nothing said but errors.
    Result Run(const std::vector<wxString>& command, int timeoutMs, std::string* output = nullptr,
               std::function<bool(const char*, size_t)> takeOutput = {}) const {
        platform::RcloneRun run;
        if (!configFile_.empty())
            run.arguments = {"--config", configFile_};
        for (const char* flag :
             {"-q", "--ask-password=false", "--retries", "1", "--low-level-retries", "2",
              "--contimeout", "5s", "--timeout", "10s"})
            run.arguments.push_back(flag);
        run.arguments.insert(run.arguments.end(), command.begin(), command.end());
        run.timeoutMs = timeoutMs;
        run.takeOutput = std::move(takeOutput);
        return platform::RunRclone(run, output);
    }

    // Whether anything is at `remotePath` (`there`), or why that could not be learned. (With
    // --files-only, rclone answers "null" for a folder and for nothing alike.)
    Result Stat(const wxString& remotePath, bool* there) const {
        std::string answer;
        const Result asked =
            Run({"lsjson", "--stat", "--no-mimetype", "--no-modtime", "--", remotePath}, askMs,
                &answer);
        *there = asked && nlohmann::json::parse(answer, nullptr, false).is_object();
        if (!asked && (asked.Code() == directoryNotFound || asked.Code() == fileNotFound))
            return Result::Success();
        return asked;
    }

    void RemoveQuietly(const wxString& remotePath) const {
        (void)Run({"deletefile", "--", remotePath}, askMs);
    }

    // Reads `remotePath` back and compares it byte for byte with `localFile`.
    Result SameBytes(const wxString& remotePath, const wxString& localFile) const {
        wxFile local;
        if (!local.Open(localFile, wxFile::read))
            return Result::LastSystemFailure();
        bool differs = false;
        std::vector<char> ours;
        const Result read =
            Run({"cat", "--", remotePath}, TransferMs(wxFileName::GetSize(localFile).GetValue()),
                nullptr, [&](const char* bytes, size_t size) {
                    ours.resize(size);
                    size_t got = 0;
                    while (got < size) {
                        const ssize_t n = local.Read(ours.data() + got, size - got);
                        if (n <= 0)
                            break;
                        got += static_cast<size_t>(n);
                    }
                    differs = got != size || std::memcmp(bytes, ours.data(), size);
                    return !differs;
                });
        char more = 0;
        if (read && local.Read(&more, 1) == 1)
            differs = true; // the copy is shorter
        if (differs)
            return Result::Failure(EIO,
                                   _("The copy read back from the place differs from the backup."));
        return read;
    }

    wxString remote_;
    wxString configFile_;
};

} // namespace

std::unique_ptr<CopyPlace> MakeRclonePlace(const wxString& remoteWithPath,
                                           const wxString& configFile) {
    return std::make_unique<RclonePlace>(remoteWithPath, configFile);
}

} // namespace saves
