// Opens compound files from bytes: walks the whole tree, then reads the workbook stream's
// records through the record stream, splicing CONTINUE records.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/biff/xls_stream.h"
#include "platform/cfb/compound_file.h"
#include "platform/exception.h"

namespace {

void Walk(const xls::CompoundStorage& st, int depth) {
    for (const auto& e : st.EnumElements()) {
        if (e.Type == xls::TStorageElementType::Stream) {
            xls::CompoundStream s = st.OpenStream(e.Name);
            std::vector<uint8_t> data(s.Size());
            s.Read(data.data(), data.size());
        } else if (depth < 64) {
            Walk(st.OpenStorage(e.Name), depth + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto f = xls::CompoundFile::OpenBytes(data, size);
        Walk(f->Root(), 0);
        auto copy = xls::CompoundFile::CreateInMemory();
        xls::CompoundStorage root = copy->Root();
        f->Root().CopyTo(root);
        copy->Serialize();
    } catch (const xls::Exception&) {
    }
    try {
        xls::TMemoryStream source(std::vector<uint8_t>(data, data + size));
        xls::TExtraObjects kept;
        xls::TXLSStream s;
        s.SetSourceStream(&source);
        s.SetExtraObjects(&kept);
        s.SetPreserveMacros(true);
        if (s.OpenRead("") == xls::xvNone) return 0;
        std::vector<uint8_t> buffer(8224);
        xls::TRecordHeader h;
        while (s.ReadHeader(h) == 4) {
            if (h.Id == 0x00EB) {
                s.BeginContinuedRead();
                s.Read(buffer.data(), buffer.size());
                s.EndContinuedRead();
            } else if (h.Length > buffer.size()) {
                s.Seek(h.Length, 1);
            } else if (s.Read(buffer.data(), h.Length) < h.Length) {
                break;
            }
        }
    } catch (const xls::Exception&) {
    }
    return 0;
}
