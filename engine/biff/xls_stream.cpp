#include "engine/biff/xls_stream.h"

#include <algorithm>
#include <vector>

#include "engine/biff/record_bytes.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/le_bytes.h"
#include "platform/random.h"
#include "platform/scope_guard.h"

namespace xls {

namespace {

// The workbook stream of a compound file seen as a TStream.
class CompoundChannel : public TStream {
public:
    explicit CompoundChannel(CompoundStream s) : s_(std::move(s)) {}
    size_t Read(void* buffer, size_t count) override { return s_.Read(buffer, count); }
    void Write(const void* buffer, size_t count) override { s_.Write(buffer, count); }
    int64_t Seek(int64_t offset, int origin) override { return s_.Seek(offset, origin); }
    int64_t Size() override { return static_cast<int64_t>(s_.Size()); }
    const uint8_t* InPlace(size_t& available, int64_t& at) override {
        at = int64_t(s_.Position());
        return s_.InPlace(available);
    }
    void SkipInPlace(size_t count) override { s_.Skip(count); }

private:
    CompoundStream s_;
};

bool IsContinuation(uint16_t id) { return id == BIFFRECID_CONTINUE || id == BIFFRECID_MSODRAWINGGROUP || id == BIFFRECID_GELFRAME; }

}  // namespace

TXLSStream::~TXLSStream() { Release(); }

void TXLSStream::Release() {
    channel_ = nullptr;
    ownedChannel_.reset();
    root_ = CompoundStorage();
    file_.reset();
    plainPath_.clear();
    toTarget_ = false;
    continued_ = false;
    recordLimit_ = 0;
    pieceByteCount_ = 0;
    pieceHeaderPos_ = -1;
    lastDataStart_ = -1;
    cipher_.reset();
}

void TXLSStream::Abandon() { Release(); }

void TXLSStream::Close() {
    ScopeExit release([this] { Release(); });
    if (file_) {
        file_->Commit();
        if (toTarget_) {
            const std::vector<uint8_t>& bytes = file_->MemoryBytes();
            targetStream_->Write(bytes.data(), bytes.size());
        }
    } else if (!plainPath_.empty()) {
        auto* memory = static_cast<TMemoryStream*>(ownedChannel_.get());
        const std::vector<uint8_t>& bytes = memory->Bytes();
        SaveFileSafely(plainPath_, [&](const std::string& temp) { WriteFileBytes(temp, bytes.data(), bytes.size()); });
    }
}

void TXLSStream::CheckOpen() const {
    if (!channel_) throw Exception("The record stream is not open");
}

TExcelVersion TXLSStream::OpenRead(const std::string& fileName) {
    // A file whose save was cut short while it was overwritten in place is not read: its
    // recovery copy beside it holds the complete content.
    if (!sourceStream_) CheckNoInterruptedSave(fileName);
    if (sourceStream_ || CompoundFile::IsCompoundFile(fileName)) return OpenCompoundFile(fileName);
    return OpenPlainFile(fileName);
}

namespace {

// The version that the BOF record at the start of a workbook stream names (BIFF8 0x0600,
// BIFF5 0x0500), or the given one when it names neither; the channel is left at 0.
TExcelVersion VersionOfFirstBOF(TStream& channel, TExcelVersion byName) {
    uint8_t head[6];
    const size_t n = channel.Read(head, sizeof head);
    channel.Seek(0, soBeginning);
    TRecordReader in(head, n);
    if (n < sizeof head || in.U16() != BIFFRECID_BOF || in.U16() < 2) return byName;
    switch (in.U16()) {
        case 0x0600: return xvExcel97;
        case 0x0500: return xvExcel50;
        default: return byName;
    }
}

}  // namespace

TExcelVersion TXLSStream::OpenCompoundFile(const std::string& fileName) {
    Close();
    version_ = xvNone;
    if (sourceStream_) {
        int64_t size = sourceStream_->Size();
        if (size < 0 || size > (int64_t(1) << 31)) throw Exception("The file is too large");
        // The caller's bytes go straight into the streams, never into a copy of the whole.
        file_ = CompoundFile::OpenSource(uint64_t(size), [&](uint64_t offset, void* out, size_t count) {
            sourceStream_->Seek(int64_t(offset), soBeginning);
            return sourceStream_->Read(out, count);
        });
        sourceStream_->Seek(0, soBeginning);
    } else {
        file_ = CompoundFile::OpenFile(fileName);
    }
    root_ = file_->Root();

    bool book = false, workbook = false;
    uint64_t bookSize = 0, workbookSize = 0;
    for (const TStorageElement& e : root_.EnumElements()) {
        std::u16string lower = WideLower(e.Name);
        if (lower == u"book") {
            book = true;
            bookSize = e.Size;
        } else if (lower == u"workbook") {
            workbook = true;
            workbookSize = e.Size;
        } else if (preserveMacros_ && extraObjects_) {
            // Every other element is kept, wherever the name order puts it; a second workbook
            // stream ("Book" beside "Workbook") is not, as it would go stale on the save, nor
            // is one whose name no compound file may hold, as it can not be written back.
            if (!IsValidElementName(e.Name)) {
                extraObjects_->LeaveOut(e.Name);
            } else if (e.Type == TStorageElementType::Stream) {
                extraObjects_->AddStream(e.Name, static_cast<uint32_t>(e.Size));
            } else {
                auto memory = CompoundFile::CreateInMemory();
                CompoundStorage copy = memory->Root();
                root_.OpenStorage(e.Name).CopyTo(copy);
                extraObjects_->AddStorage(e.Name, std::move(memory), copy);
            }
        }
    }
    if (!book && !workbook) {
        Release();
        throw Exception("The file is not an Excel workbook");
    }
    TExcelVersion result = workbook ? xvExcel97 : xvExcel50;
    streamSize_ = static_cast<int64_t>(workbook ? workbookSize : bookSize);
    try {
        if (extraObjects_ && preserveMacros_) extraObjects_->ReadStreams(root_);
        ownedChannel_ = std::make_unique<CompoundChannel>(root_.OpenStream(workbook ? u"Workbook" : u"Book"));
        channel_ = ownedChannel_.get();
    } catch (const Exception&) {
        Release();
        return xvNone;
    }
    // Writers do not always name the stream after its version: the BOF tells.
    result = VersionOfFirstBOF(*channel_, result);
    version_ = result;
    return result;
}

TExcelVersion TXLSStream::OpenPlainFile(const std::string& fileName) {
    Close();
    version_ = xvNone;
    ownedChannel_ = std::make_unique<TMemoryStream>(ReadFileBytes(fileName));
    channel_ = ownedChannel_.get();
    streamSize_ = channel_->Size();
    uint8_t head[4];
    TExcelVersion result = xvNone;
    if (channel_->Read(head, 4) == 4 && head[0] == 0x09) {
        switch (head[1]) {
            case 0x00: result = xvExcel21; break;
            case 0x02: result = xvExcel30; break;
            case 0x04: result = xvExcel40; break;
            default: break;
        }
    }
    channel_->Seek(0, soBeginning);
    version_ = result;
    return result;
}

void TXLSStream::OpenWrite(const std::string& fileName, TExcelVersion version) {
    Close();
    version_ = version;
    if (version < xvExcel50) {
        if (targetStream_) {
            channel_ = targetStream_;
        } else {
            if (fileName.empty()) throw Exception("Filename is missing");
            ownedChannel_ = std::make_unique<TMemoryStream>();
            channel_ = ownedChannel_.get();
            plainPath_ = fileName;
        }
        return;
    }
    file_ = targetStream_ ? CompoundFile::CreateInMemory() : CompoundFile::CreateFile(fileName);
    toTarget_ = targetStream_ != nullptr;
    root_ = file_->Root();
    ownedChannel_ = std::make_unique<CompoundChannel>(root_.CreateStream(version == xvExcel50 ? u"Book" : u"Workbook"));
    channel_ = ownedChannel_.get();
}

void TXLSStream::Save(const std::string& fileName, TExcelVersion version, const std::function<void()>& write) {
    if (version < xvExcel50 || targetStream_) {
        OpenWrite(fileName, version);
        {
            ScopeFail abandon([this] { Abandon(); });
            write();
        }
        Close();
        return;
    }
    Close();
    CompoundFile::SaveFile(fileName, [&](CompoundFile& file) {
        // The stream of the file is let go before the file is committed or dropped.
        ScopeExit release([this] { Release(); });
        version_ = version;
        root_ = file.Root();
        ownedChannel_ = std::make_unique<CompoundChannel>(
            file.CreateOutputStream(version == xvExcel50 ? u"Book" : u"Workbook"));
        channel_ = ownedChannel_.get();
        write();
    });
}

void TXLSStream::OpenRecords(TStream& stream, TExcelVersion version) {
    Close();
    version_ = version;
    channel_ = &stream;
    streamSize_ = stream.Size();
}

void TXLSStream::WriteExtraObjects() {
    if (!preserveMacros_ || !extraObjects_ || !root_.IsOpen()) return;
    extraObjects_->WriteStreams(root_);
    for (int i = 0; i < extraObjects_->Count(); ++i) {
        TExtraData& d = extraObjects_->GetItem(i);
        CompoundStorage dest = root_.CreateStorage(d.Name);
        d.Storage.CopyTo(dest);
    }
}

// ---- reading

size_t TXLSStream::RawRead(void* buffer, size_t count) {
    if (!channel_ || count == 0) return 0;
    return channel_->Read(buffer, count);
}

size_t TXLSStream::Read(void* buffer, size_t count) {
    if (continued_) return ContinuedRead(static_cast<uint8_t*>(buffer), count);
    size_t n = RawRead(buffer, count);
    Decrypt(static_cast<uint8_t*>(buffer), n);
    return n;
}

// Each piece holds the data length its own header gives: other writers split at other sizes.
size_t TXLSStream::ContinuedRead(uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        int64_t avail = std::max<int64_t>(0, pieceLength_ - piecePos_);
        size_t n = static_cast<size_t>(std::min<int64_t>(avail, static_cast<int64_t>(count - done)));
        if (n > 0) {
            size_t got = RawRead(buffer + done, n);
            Decrypt(buffer + done, got);
            done += got;
            piecePos_ += static_cast<int64_t>(got);
            if (got < n) break;
        }
        if (done == count) break;
        TRecordHeader h;
        if (ReadHeader(h) < 4) break;
        if (!IsContinuation(h.Id)) throw Exception("CONTINUE record is missing");
        pieceLength_ = h.Length;
        piecePos_ = 0;
    }
    return done;
}

size_t TXLSStream::ReadHeader(TRecordHeader& header) {
    bool wasContinued = continued_;
    continued_ = false;
    uint8_t b[4] = {0, 0, 0, 0};
    size_t n;
    int64_t start;
    {
        ScopeExit restore([&] { continued_ = wasContinued; });
        start = GetPositionSafe();
        n = RawRead(b, 4);
        if (cipher_ && n) cipher_->SkipKeystream(start, static_cast<int64_t>(n));
    }
    header.Id = static_cast<uint16_t>(b[0] | (b[1] << 8));
    header.Length = static_cast<uint16_t>(b[2] | (b[3] << 8));
    if (n == 4) {
        lastDataStart_ = start + 4;
        lastLength_ = header.Length;
    }
    return n;
}

size_t TXLSStream::ReadNoDecrypt(void* buffer, size_t count) {
    bool wasContinued = continued_;
    continued_ = false;
    ScopeExit restore([&] { continued_ = wasContinued; });
    return RawRead(buffer, count);
}

size_t TXLSStream::ReadSkipCipher(void* buffer, size_t count) {
    // The position is asked only where a cipher needs it: each record's read passes here.
    if (!cipher_) return ReadNoDecrypt(buffer, count);
    int64_t start = GetPositionSafe();
    size_t n = ReadNoDecrypt(buffer, count);
    if (n) cipher_->SkipKeystream(start, static_cast<int64_t>(n));
    return n;
}

void TXLSStream::Decrypt(uint8_t* buffer, size_t count) {
    if (cipher_ && count) cipher_->Crypt(buffer, count, GetPosition() - int64_t(count));
}

size_t TXLSStream::ReadRecordData(uint16_t id, void* buffer, size_t count) {
    if (!cipher_ && !continued_) return RawRead(buffer, count);
    const size_t clear = cipher_ ? ClearDataBytes(id, count) : 0;
    const size_t n = ReadSkipCipher(buffer, clear);
    if (n < clear) return n;
    return n + Read(static_cast<uint8_t*>(buffer) + clear, count - clear);
}

const uint8_t* TXLSStream::ReadRecordInPlace(TRecordHeader& header, int64_t& start) {
    size_t available;
    const uint8_t* b = BytesInPlace(available, start);
    const size_t n = b ? RecordSizeInPlace(b, available) : 0;
    if (n == 0) return nullptr;
    header.Id = GetU16(b);
    header.Length = GetU16(b + 2);
    SkipInPlace(n, start, header.Length);
    return b + 4;
}

const uint8_t* TXLSStream::BytesInPlace(size_t& available, int64_t& at) {
    available = 0;
    if (cipher_ || continued_ || !channel_) return nullptr;
    return channel_->InPlace(available, at);
}

void TXLSStream::SkipInPlace(size_t count, int64_t lastRecord, uint16_t lastLength) {
    channel_->SkipInPlace(count);
    lastDataStart_ = lastRecord + 4;
    lastLength_ = lastLength;
}

bool TXLSStream::SetReadPassword(const uint8_t* filePass, size_t length, const std::u16string& password) {
    if (!VerifyPassword(filePass, length, password)) return false;
    cipher_ = std::make_unique<TRC4BlockCipher>(password, filePass + 6);
    cipher_->SkipKeystream(0, GetPositionSafe());
    return true;
}

void TXLSStream::ApplyWritePassword(const std::u16string& password) {
    CheckOpen();
    const int64_t size = channel_->Seek(0, soEnd);
    std::vector<uint8_t> bytes(size_t(std::max<int64_t>(size, 0)));
    channel_->Seek(0, soBeginning);
    if (channel_->Read(bytes.data(), bytes.size()) != bytes.size()) throw Exception("Stream read error");
    // The BOF, then the FILEPASS record that the writer left for the cipher's fields.
    TByteReader in(bytes.data(), bytes.size(), "Record FILEPASS missing");
    in.Skip(2);
    in.Skip(in.U16());
    if (in.U16() != BIFFRECID_FILEPASS || in.U16() != kFilePassRC4Length) throw Exception("Record FILEPASS missing");
    in.Need(kFilePassRC4Length);
    uint8_t salt[16], verifier[16];
    FillRandom(salt, sizeof salt);
    FillRandom(verifier, sizeof verifier);
    const std::vector<uint8_t> filePass = MakeFilePassRC4(password, salt, verifier);
    std::copy(filePass.begin(), filePass.end(), bytes.begin() + int64_t(in.Position()));
    in.Skip(kFilePassRC4Length);
    TRC4BlockCipher cipher(password, salt);
    while (in.Left() >= 4) {
        const uint16_t id = in.U16();
        const size_t length = std::min<size_t>(in.U16(), in.Left()), start = in.Position();
        const size_t clear = ClearDataBytes(id, length);
        cipher.Crypt(bytes.data() + start + clear, length - clear, int64_t(start + clear));
        in.Skip(length);
    }
    channel_->Seek(0, soBeginning);
    channel_->Write(bytes.data(), bytes.size());
}

uint16_t TXLSStream::PeekRecordId() {
    if (!channel_) return 0;
    uint8_t b[4];
    size_t n = channel_->Read(b, 4);
    if (n) channel_->Seek(-static_cast<int64_t>(n), soCurrent);
    if (n < 4) return 0;
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

size_t TXLSStream::ReadUnicodeChars(int count, std::u16string& text) {
    text.clear();
    uint8_t option = 0;
    size_t consumed = Read(&option, 1);
    if (consumed == 0 || count <= 0) return consumed;
    size_t bytes = option == 1 ? 2 * size_t(count) : size_t(count);
    std::vector<uint8_t> buf(bytes);
    size_t n = Read(buf.data(), bytes);
    consumed += n;
    if (option == 1) {
        for (size_t i = 0; i + 1 < n; i += 2) text.push_back(static_cast<char16_t>(buf[i] | (buf[i + 1] << 8)));
    } else {
        // BIFF8 8-bit characters are the first 256 code points, whatever the code page.
        text = Latin1ToWide(std::string_view(reinterpret_cast<const char*>(buf.data()), n));
    }
    return consumed;
}

void TXLSStream::BeginContinuedRead() {
    continued_ = true;
    // The piece is the record whose header was read last; data already taken from it counts.
    int64_t pos = channel_ ? channel_->Position() : 0;
    if (lastDataStart_ >= 0 && pos >= lastDataStart_ && pos <= lastDataStart_ + lastLength_) {
        pieceLength_ = lastLength_;
        piecePos_ = pos - lastDataStart_;
    } else {
        pieceLength_ = kMaxRecordDataBIFF8;
        piecePos_ = 0;
    }
}

void TXLSStream::EndContinuedRead() {
    continued_ = false;
    piecePos_ = 0;
}

int64_t TXLSStream::Seek(int64_t offset, int origin) {
    if (!channel_) return 0;
    if (origin < soBeginning || origin > soEnd) return 0;
    return channel_->Seek(offset, origin);
}

int64_t TXLSStream::GetPositionSafe() { return channel_ ? channel_->Position() : 0; }

// ---- writing

void TXLSStream::WriteRaw(const void* buffer, size_t count) {
    CheckOpen();
    channel_->Write(buffer, count);
}

void TXLSStream::WriteHeader(uint16_t id, uint16_t length) {
    uint8_t b[4] = {uint8_t(id), uint8_t(id >> 8), uint8_t(length), uint8_t(length >> 8)};
    WriteRaw(b, 4);
}

void TXLSStream::WriteWord(uint16_t value) {
    uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    WriteRaw(b, 2);
}

void TXLSStream::WriteByte(uint8_t value) { WriteRaw(&value, 1); }

void TXLSStream::WriteDWord(uint32_t value) {
    uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    WriteRaw(b, 4);
}

void TXLSStream::Write(const void* buffer, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    for (;;) {
        if (recordLimit_ <= 0 || pieceByteCount_ + static_cast<int64_t>(count) <= recordLimit_) {
            WriteRaw(p, count);
            pieceByteCount_ += static_cast<int64_t>(count);
            return;
        }
        size_t n = static_cast<size_t>(recordLimit_ - pieceByteCount_);
        int64_t end = channel_->Seek(0, soEnd);
        channel_->Seek(pieceHeaderPos_ + 2, soBeginning);
        WriteWord(static_cast<uint16_t>(recordLimit_));
        channel_->Seek(end, soBeginning);
        WriteRaw(p, n);
        pieceHeaderPos_ = channel_->Position();
        WriteHeader(BIFFRECID_CONTINUE, 0);
        pieceByteCount_ = 0;
        p += n;
        count -= n;
    }
}

void TXLSStream::BeginRecord(int limit) {
    CheckOpen();
    recordLimit_ = limit;
    pieceByteCount_ = 0;
    pieceHeaderPos_ = channel_->Position();
}

void TXLSStream::EndRecord() {
    if (pieceByteCount_ > 0 && channel_) {
        int64_t end = channel_->Position();
        channel_->Seek(pieceHeaderPos_ + 2, soBeginning);
        WriteWord(static_cast<uint16_t>(pieceByteCount_));
        channel_->Seek(end, soBeginning);
    }
    recordLimit_ = -1;
}

void TXLSStream::WriteRecord(uint16_t id, const void* data, size_t size) {
    // Records are split at the limit of the version being written.
    const size_t limit = static_cast<size_t>(MaxRecordDataSize(version_));
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t first = std::min(size, limit);
    WriteHeader(id, static_cast<uint16_t>(first));
    if (first) WriteRaw(p, first);
    for (size_t done = first; done < size;) {
        size_t n = std::min(size - done, limit);
        WriteHeader(BIFFRECID_CONTINUE, static_cast<uint16_t>(n));
        WriteRaw(p + done, n);
        done += n;
    }
}

void TXLSStream::WriteUnicodeStr16(const std::string& raw) {
    if (raw.empty()) {
        WriteWord(0);
        return;
    }
    size_t chars = raw[0] == 1 ? (raw.size() - 1) / 2 : raw.size() - 1;
    WriteWord(static_cast<uint16_t>(chars));
    Write(raw.data(), raw.size());
}

void TXLSStream::WriteUnicodeStr8(const std::string& raw) {
    if (raw.empty()) {
        WriteByte(0);
        return;
    }
    size_t chars = raw[0] == 1 ? (raw.size() - 1) / 2 : raw.size() - 1;
    WriteByte(static_cast<uint8_t>(chars));
    Write(raw.data(), raw.size());
}

void TXLSStream::WriteWideStr16(const std::u16string& text) {
    WriteWord(static_cast<uint16_t>(text.size()));
    if (text.empty()) return;
    WriteByte(1);
    std::vector<uint8_t> bytes(2 * text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = uint8_t(text[i]);
        bytes[2 * i + 1] = uint8_t(text[i] >> 8);
    }
    Write(bytes.data(), bytes.size());
}

void TXLSStream::WriteArea(uint16_t row1, uint16_t row2, uint16_t col1, uint16_t col2) {
    WriteWord(row1);
    WriteWord(row2);
    WriteWord(col1);
    WriteWord(col2);
}

}  // namespace xls
