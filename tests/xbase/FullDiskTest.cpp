// The engine on a disk that is full: what it writes beside a table (the note of a row across a
// page of the file, a rebuilt index) fails with a message that names the table and its index as
// the user knows them, never the side file, and the table and its index stay as they were and
// go on taking writes once there is room. On a small memory disk of its own, filled up
// (skipped where this user may not mount one).
#include "DbfTestSupport.h"
#include "IndexCheckSupport.h"

#include "xbase/CdxFile.h"
#include "xbase/Error.h"
#include "xbase/Index.h"
#include "xbase/Table.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

using namespace xbase;
namespace fs = std::filesystem;

namespace {

// A memory disk of `kb` KiB mounted on a folder of its own while it lives.
struct SmallDisk {
    dbftest::TempDir dir;
    bool mounted = false;
    explicit SmallDisk(int kb)
    {
        mounted = ::mount("tmpfs", dir.folder().c_str(), "tmpfs", 0, ("size=" + std::to_string(kb) + "k").c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(dir.folder().c_str(), MNT_DETACH);
    }
    // Takes every block left.
    void fill()
    {
        const int fd = ::open((dir.folder() / "relleno").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const std::vector<char> block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    void makeRoom() { fs::remove(dir.folder() / "relleno"); }
};

std::vector<uint8_t> row(Table &t, int num, const std::string &name)
{
    std::vector<uint8_t> rec = t.blankRecord();
    t.setValue(rec.data(), 0, Value::fromInt(num));
    t.setValue(rec.data(), 1, Value::fromString(name));
    return rec;
}

bool namesASideFile(const std::string &message)
{
    return message.find(".$") != std::string::npos;
}

} // namespace

TEST(FullDisk, SideFilesOfATableFailNamingTheTableAndLeaveItWhole)
{
    SmallDisk disk(512);
    if (!disk.mounted)
        GTEST_SKIP() << "no small memory disk can be mounted here";
    const std::string path = (disk.dir.folder() / "Facturas.dbf").string();
    Table::create(path, "NUM,NUMERIC,7,0;NOMBRE,CHARACTER,60,0;");
    uint32_t across = 0;
    {
        auto t = Table::open(path, {});
        auto idx = IndexFile::openOrCreateStructural(*t);
        idx->createTag({"NUM", "NUM", "", false, false});
        idx->createTag({"NOMBRE", "NOMBRE", "", false, false});
        const TableHeader &h = t->header();
        for (int r = 1; r <= 400; ++r) {
            const uint64_t at = h.headerLength + uint64_t(r - 1) * h.recordLength;
            if (!across && at / 4096 != (at + h.recordLength - 1) / 4096)
                across = uint32_t(r);
            t->append(row(*t, r, "Cliente " + std::to_string(r)).data());
        }
    }
    ASSERT_NE(across, 0u);
    disk.fill();
    {
        auto t = Table::open(path, {});
        auto idx = IndexFile::openOrCreateStructural(*t);
        // The row across a page needs its note: refused, the row as it was.
        try {
            t->update(across, row(*t, int(across), "Cambiado").data());
            ADD_FAILURE() << "a row was written without its note";
        } catch (const Error &e) {
            EXPECT_FALSE(namesASideFile(e.what())) << e.what();
            EXPECT_NE(std::string(e.what()).find("Facturas"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("no queda espacio en el disco"), std::string::npos) << e.what();
        }
        EXPECT_EQ(t->value(across, "NOMBRE").text(), "Cliente " + std::to_string(across));
        // A rebuild of the index has no room for the new file.
        try {
            idx->reindex();
            ADD_FAILURE() << "the index was rebuilt on a full disk";
        } catch (const Error &e) {
            EXPECT_FALSE(namesASideFile(e.what())) << e.what();
            EXPECT_NE(std::string(e.what()).find("Facturas.cdx"), std::string::npos) << e.what();
        }
        xbtest::checkTags(*t, *idx);
    }
    bool halfWritten = true;
    CdxFile::open((disk.dir.folder() / "Facturas.cdx").string(), CdxFile::Mode::ReadOnly, &halfWritten);
    EXPECT_FALSE(halfWritten);
    disk.makeRoom();
    auto t = Table::open(path, {});
    auto idx = IndexFile::openOrCreateStructural(*t);
    t->update(across, row(*t, int(across), "Cambiado").data());
    EXPECT_EQ(t->value(across, "NOMBRE").text(), "Cambiado");
    idx->reindex();
    xbtest::checkTags(*t, *idx);
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(disk.dir.folder()))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Facturas.cdx", "Facturas.dbf"}));
}
