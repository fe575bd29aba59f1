// Linked into every test program: a fatal failure ends the test it happens in, wherever it happens.
//
// An ASSERT_ in a helper only returns from the helper; without this, the test went on with what the
// helper failed to make (a session that never entered, a null window) and could crash the program,
// taking the report of the real failure with it. On the test's own thread the failure is thrown as the
// framework's AssertionException, which the framework catches at the test's edge without a second
// report. Failures on other threads, or while an exception is already on its way, are only recorded.
//
// An exception that is not an assertion (a std::runtime_error out of a step, say) reaches the test's
// edge by itself, where the framework catches it and reports it as a fatal failure with no place in the
// source. That report is only recorded: thrown from inside the framework's own handler, it would leave
// the test run altogether, without the test's failure, its TearDown, the tests after it or the summary.

#include <gtest/gtest.h>

#include <exception>
#include <thread>

namespace {

class FatalFailureEndsTest : public testing::EmptyTestEventListener {
 public:
  explicit FatalFailureEndsTest(std::thread::id test_thread) : TestThread(test_thread) {}
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (result.type() != testing::TestPartResult::kFatalFailure) return;
    if (std::this_thread::get_id() != TestThread || std::uncaught_exceptions() > 0) return;
    // An assertion always names its file; the framework's report of an exception it caught does not.
    if (result.file_name() == nullptr) return;
    throw testing::AssertionException(result);
  }

 private:
  const std::thread::id TestThread;
};

// Installed while the program starts, on the thread that will run the tests.
[[maybe_unused]] const bool FatalFailureListenerInstalled = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new FatalFailureEndsTest(std::this_thread::get_id()));
  return true;
}();

}  // namespace
