package velmont.jnitest;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/** What the stand-in Java classes were called with, and what they answer. */
public final class CallLog {
    private static final List<String> calls = new ArrayList<>();
    private static final Map<String, String> answers = new HashMap<>();
    private static Thread lastCaller;

    private CallLog() {}

    /** Records one call as its parts joined by "|"; a null part is written as "null". */
    public static synchronized void record(Object... parts) {
        StringBuilder line = new StringBuilder();
        for (int i = 0; i < parts.length; i++) {
            if (i > 0) line.append('|');
            line.append(String.valueOf(parts[i]));
        }
        calls.add(line.toString());
        lastCaller = Thread.currentThread();
    }

    /** Whether the thread of the last recorded call is still known to the VM (attached). */
    public static synchronized boolean lastCallerAlive() {
        return lastCaller != null && lastCaller.isAlive();
    }

    /** Every call recorded so far, oldest first; the log is emptied. */
    public static synchronized String[] take() {
        String[] out = calls.toArray(new String[0]);
        calls.clear();
        return out;
    }

    public static synchronized void setAnswer(String key, String value) {
        if (value == null) answers.remove(key);
        else answers.put(key, value);
    }

    public static synchronized String answer(String key, String fallback) {
        String value = answers.get(key);
        return value != null ? value : fallback;
    }

    public static synchronized void reset() {
        calls.clear();
        answers.clear();
        lastCaller = null;
    }
}
