# Fails where a static archive needs a system call: nm -u lists what its
# objects take from outside, and none of it may be a call that reaches the
# system (descriptors, terminal settings, signals, processes, files, time).
# With -DEXPECT_CALLS=ON the archive must need at least one of them, which
# shows the check can see them at all.
#   cmake -DNM=nm -DARCHIVES="a.a;b.a" [-DEXPECT_CALLS=ON] -P CheckNoSystemCalls.cmake
set(calls
  open openat creat close read write readv writev pread pwrite lseek
  poll ppoll select pselect epoll_wait ioctl fcntl dup dup2 dup3 pipe pipe2
  tcgetattr tcsetattr tcflush tcdrain tcgetpgrp tcsetpgrp isatty ttyname
  sigaction signal sigprocmask pthread_sigmask raise kill killpg sigsuspend
  fork vfork execve execvp posix_spawn posix_spawnp waitpid wait _exit
  getpid getppid getpgrp setsid geteuid getuid
  stat fstat lstat fstatat faccessat access readlink readlinkat
  rename renameat unlink unlinkat mkdir fsync fdatasync fchmod fchown chmod chown umask
  getrandom clock_gettime nanosleep usleep sleep time gettimeofday
  newlocale strerror_l)
list(JOIN calls "|" alternatives)
# glibc's large-file and fortified names (open64, __open_2, __read_chk, ...).
set(pattern "^(__)?(${alternatives})(64)?(_2|_chk)?(@.*)?$")

if(NOT NM)
  message(FATAL_ERROR "NM is not set")
endif()
set(found "")
foreach(archive ${ARCHIVES})
  execute_process(COMMAND ${NM} -u ${archive} OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} -u ${archive} failed (${result})")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line MATCHES "^U (.+)$")
      set(symbol ${CMAKE_MATCH_1})
      if(symbol MATCHES "${pattern}")
        get_filename_component(name ${archive} NAME)
        list(APPEND found "${name}: ${symbol}")
      endif()
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES found)

if(EXPECT_CALLS)
  if(NOT found)
    message(FATAL_ERROR "no system call found in ${ARCHIVES}: the check sees nothing")
  endif()
elseif(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "system calls in a library that must have none:\n  ${text}")
endif()
