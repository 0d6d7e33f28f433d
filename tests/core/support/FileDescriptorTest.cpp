#include "support/FileDescriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace ruzovired {
namespace {

// A pipe whose write end is handed to the holder under test: the read end sees the end of the
// stream exactly when the last holder of the write end has closed it. Never blocking, so a
// descriptor left open fails the test instead of hanging it.
class FileDescriptorTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(::pipe2(ends_, O_NONBLOCK | O_CLOEXEC), 0); }
    void TearDown() override { ::close(ends_[0]); }

    int writeEnd() const { return ends_[1]; }
    bool writeEndClosed() const {
        char byte = 0;
        return ::read(ends_[0], &byte, 1) == 0;
    }
    bool writeEndStillOpen() const {
        char byte = 'x';
        if (::write(ends_[1], &byte, 1) != 1) {
            return false;
        }
        return ::read(ends_[0], &byte, 1) == 1;
    }

  private:
    int ends_[2] = {-1, -1};
};

TEST_F(FileDescriptorTest, ClosesWhenItGoes) {
    { FileDescriptor fd(writeEnd()); }
    EXPECT_TRUE(writeEndClosed());
}

TEST_F(FileDescriptorTest, AMoveHandsTheDescriptorOverAndOnlyTheNewHolderCloses) {
    FileDescriptor target;
    {
        FileDescriptor first(writeEnd());
        FileDescriptor second(std::move(first));
        EXPECT_FALSE(first.isOpen());
        target = std::move(second);
        EXPECT_FALSE(second.isOpen());
    }
    EXPECT_EQ(target.get(), writeEnd());
    EXPECT_TRUE(writeEndStillOpen());
    target = FileDescriptor();
    EXPECT_TRUE(writeEndClosed());
}

TEST_F(FileDescriptorTest, CloseReportsItsResultAndGivesTheDescriptorUp) {
    FileDescriptor fd(writeEnd());
    EXPECT_EQ(fd.close(), 0);
    EXPECT_FALSE(fd.isOpen());
    EXPECT_TRUE(writeEndClosed());
    errno = 0;
    EXPECT_EQ(fd.close(), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(FileDescriptorTest, ReleaseGivesTheDescriptorUpWithoutClosingIt) {
    int released = -1;
    {
        FileDescriptor fd(writeEnd());
        released = fd.release();
        EXPECT_FALSE(fd.isOpen());
    }
    EXPECT_TRUE(writeEndStillOpen());
    ::close(released);
    EXPECT_TRUE(writeEndClosed());
}

TEST(FileDescriptor, AFailedOpenHoldsNothing) {
    FileDescriptor fd(::dup(-1));
    EXPECT_FALSE(fd.isOpen());
    EXPECT_EQ(fd.get(), -1);
}

}  // namespace
}  // namespace ruzovired
