// Tests of the exception family: reporting names, HTHROW's source position,
// the four message forms with and without a pending system error, bounded
// output, and the cause and errno name tables.
#include "TXTools/process/HException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "TXTools/process/SystemError.h"

namespace {

// Sets errno last, right before GetMessage, so that nothing in between can change it. The Z
// filling leaves no zero bytes in the buffer, so the text ends properly only if GetMessage writes
// the terminator.
std::string MessageOf(const HException& e, int pendingErrno)
{
    char buffer[2048];
    std::memset(buffer, 'Z', sizeof buffer);
    errno = pendingErrno;
    e.GetMessage(buffer, sizeof buffer);
    return buffer;
}

// The wording of system errors depends on the platform, so expected texts are built from strerror
// instead of being written out.
std::string SystemText(int error) { return std::strerror(error); }

TEST(HException, ReportingNames)
{
    // The objects are held through base pointers, so the names have to come from the actual type.
    // HDatabaseException is the one that reports its name with the leading H.
    const struct {
        std::unique_ptr<HException> exception;
        const char* name;
    } cases[] = {
        {std::make_unique<HException>(), "Exception"},
        {std::make_unique<HToolsException>(1, nullptr, 0), "ToolsException"},
        {std::make_unique<HServerException>(1, nullptr, 0), "ServerException"},
        {std::make_unique<HQVException>(1), "QVException"},
        {std::make_unique<HSwitchPageException>(1), "SwitchPageException"},
        {std::make_unique<HBatchException>(1), "BatchException"},
        {std::make_unique<HMailException>(1), "MailException"},
        {std::make_unique<HWorkFlowException>(1), "WorkFlowException"},
        {std::make_unique<HSmartException>(1), "SmartException"},
        {std::make_unique<HFileException>(), "FileException"},
        {std::make_unique<HDatabaseException>(12), "HDatabaseException"},
        {std::make_unique<HBadAllocException>(), "BadAllocException"},
        {std::make_unique<HInvalidArgumentException>(), "InvalidArgumentException"},
        {std::make_unique<HMemoryException>(), "MemoryException"},
        {std::make_unique<HNotFoundException>(), "NotFoundException"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.exception->GetName(), c.name);
        // Searching from position 0 tests for a prefix; the rest of the message differs between
        // the types.
        EXPECT_EQ(MessageOf(*c.exception, 0).rfind(std::string(c.name) + " occurred", 0), 0u) << c.name;
    }
}

TEST(HException, HthrowRecordsSourcePositionAndArguments)
{
    int line = 0;
    try {
        // The comma keeps __LINE__ and the throw on one source line. Splitting them would make the
        // recorded line differ from the expected one.
        line = __LINE__, HTHROW(HMailException, 307);
    } catch (const HToolsException& e) {
        EXPECT_EQ(e.GetCode(), 307);
        EXPECT_EQ(e.GetLine(), line);
        // Caught by reference to a base, the exception still reports its own type; the message
        // likewise carries MailException and the code.
        EXPECT_STREQ(e.GetName(), "MailException");
        EXPECT_EQ(MessageOf(e, 0), "MailException occurred (HExceptionTest.cpp:" + std::to_string(line) + "), Code(307)");
    }
    try {
        // Without arguments for the exception the macro still records the position, and the
        // message has no Code part.
        line = __LINE__, HTHROW(HInvalidArgumentException);
    } catch (const HException& e) {
        EXPECT_EQ(MessageOf(e, 0), "InvalidArgumentException occurred (HExceptionTest.cpp:" + std::to_string(line) + ")");
    }
}

TEST(HException, FamilyIsCaughtThroughItsBases)
{
    EXPECT_THROW(throw HBatchException(1), HServerException);
    EXPECT_THROW(throw HSwitchPageException(1), HToolsException);
    EXPECT_THROW(throw HDatabaseException(13), HFileException);
    EXPECT_THROW(throw HNotFoundException(), HException);
}

TEST(HException, CopiesKeepAllFields)
{
    const HFileException original(HFileException::diskFull, "/src/a/File.cpp", 77);
    const HFileException copy(original);
    // The named cause diskFull has the number 13, which the message below shows together with its
    // name.
    EXPECT_EQ(copy.GetCause(), 13);
    EXPECT_STREQ(copy.GetSourceFile(), "/src/a/File.cpp");
    EXPECT_EQ(copy.GetLine(), 77);
    HFileException record;
    EXPECT_EQ(record.GetCause(), 0);
    // Assignment must overwrite the cause, source file and line of a default record, which starts
    // with cause 0.
    record = original;
    EXPECT_EQ(MessageOf(record, 0), "FileException occurred (File.cpp:77), Cause(13:diskFull)");
    const HQVException code(5, "x.cpp", 3);
    EXPECT_EQ(HQVException(code).GetCode(), 5);
}

TEST(HException, MessageFormsOfBaseAndFileExceptions)
{
    const std::string enoent = SystemText(ENOENT);
    // Only the file name is kept, whether the path uses slashes or backslashes. The Error part
    // appears only when errno is not 0. It follows a comma when there is no cause, but just a
    // space after a Cause part. Numbers without a table entry become "unknown" for causes, as with
    // 99, and "UNKNOWN" for errno, as with 4242.
    const struct {
        std::unique_ptr<HException> exception;
        int pending;
        std::string expected;
    } cases[] = {
        {std::make_unique<HException>("/build/src/code/Mod.cpp", 12), 0, "Exception occurred (Mod.cpp:12)"},
        {std::make_unique<HException>("C:\\src\\Win.cpp", 3), 0, "Exception occurred (Win.cpp:3)"},
        {std::make_unique<HException>("/build/Mod.cpp", 12), ENOENT,
         "Exception occurred (Mod.cpp:12), Error(2:ENOENT:2) " + enoent},
        {std::make_unique<HException>(), 0, "Exception occurred"},
        {std::make_unique<HException>(), ENOENT, "Exception occurred, Error(2:ENOENT:2) " + enoent},
        // A line without a source file is not reported.
        {std::make_unique<HException>(nullptr, 42), 0, "Exception occurred"},
        {std::make_unique<HBadAllocException>(), EACCES,
         "BadAllocException occurred, Error(13:EACCES:13) " + SystemText(EACCES)},
        {std::make_unique<HFileException>(2, "/p/HFile.cpp", 9), 0, "FileException occurred (HFile.cpp:9), Cause(2:fileNotFound)"},
        {std::make_unique<HFileException>(2, "/p/HFile.cpp", 9), ENOENT,
         "FileException occurred (HFile.cpp:9), Cause(2:fileNotFound) Error(2:ENOENT:2) " + enoent},
        {std::make_unique<HFileException>(5), 0, "FileException occurred, Cause(5:accessDenied)"},
        {std::make_unique<HFileException>(5), EACCES,
         "FileException occurred, Cause(5:accessDenied) Error(13:EACCES:13) " + SystemText(EACCES)},
        {std::make_unique<HDatabaseException>(99), 0, "HDatabaseException occurred, Cause(99:unknown)"},
        {std::make_unique<HFileException>(1), 4242, "FileException occurred, Cause(1:genericException) Error(4242:UNKNOWN:4242) " +
                                                       SystemText(4242)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageOf(*c.exception, c.pending), c.expected);
}

TEST(HException, ToolsMessageIgnoresPendingSystemError)
{
    // With ENOENT pending, a file exception would add an Error part; exceptions that carry a code
    // print only the code, negative values included.
    EXPECT_EQ(MessageOf(HToolsException(102, "/a/b/Srv.cpp", 8), ENOENT), "ToolsException occurred (Srv.cpp:8), Code(102)");
    EXPECT_EQ(MessageOf(HQVException(-3), ENOENT), "QVException occurred, Code(-3)");
}

TEST(HException, MessageIsCutToBuffer)
{
    const HToolsException e(102, "/a/Srv.cpp", 8);
    char buffer[16];
    // The filling makes a write past the given size visible as a changed Z.
    std::memset(buffer, 'Z', sizeof buffer);
    // A size of 1 leaves room for the terminator alone, so the second byte must stay untouched.
    e.GetMessage(buffer, 1);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'Z');
    // A size of 10 gives nine characters and the terminator at index 9; index 10 lies outside and
    // keeps its Z.
    e.GetMessage(buffer, 10);
    EXPECT_STREQ(buffer, "ToolsExce");
    EXPECT_EQ(buffer[10], 'Z');
    e.GetMessage(buffer, 0);  // writes nothing
    EXPECT_STREQ(buffer, "ToolsExce");

    errno = ENOENT;
    // The cut also holds for the form with cause and system error: 12 bytes give 11 characters,
    // "FileExcepti", and the terminator.
    HFileException(2).GetMessage(buffer, 12);
    EXPECT_STREQ(buffer, "FileExcepti");
    // Set again because the calls in between are free to change errno, and this case needs a
    // pending error.
    errno = ENOENT;
    HException().GetMessage(buffer, 1);
    EXPECT_EQ(buffer[0], '\0');
}

TEST(HException, MessageLeavesPendingErrorInPlace)
{
    errno = EACCES;
    char buffer[256];
    HFileException(5).GetMessage(buffer, sizeof buffer);
    // Building the message must not disturb errno, so a handler can log the exception first and
    // still examine the system error afterwards.
    EXPECT_EQ(errno, EACCES);
}

}  // namespace
