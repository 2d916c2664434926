package velmont.jnitest;

/** Loads the native bridge library the way the app's activity does, from Java code. */
public final class NativeLoader {
    private NativeLoader() {}

    public static void load(String path) {
        System.load(path);
    }

    /** Runs `task` on a new Java thread and waits for it, as the Java UI thread would answer. */
    public static void runOnOtherThread(Runnable task) throws InterruptedException {
        Thread thread = new Thread(task, "java-ui");
        thread.start();
        thread.join();
    }
}
