// Exception tables of the shapes where javac lists inner handlers before
// outer ones, so that start_pc decreases in table order: a try inside a
// try, a throw from a catch block inside try/finally, try-with-resources
// with two resources, a synchronized block inside a try. Every result
// shows which handler ran, so a reordered table changes the output.
public class Handlers {
    static final Object LOCK = new Object();

    static class Oops extends Exception {
        Oops(String message) { super(message); }
    }

    static class Res implements AutoCloseable {
        final String name;
        final StringBuilder log;
        final boolean failOnClose;

        Res(String name, StringBuilder log, boolean failOnClose) {
            this.name = name;
            this.log = log;
            this.failOnClose = failOnClose;
            log.append("open ").append(name).append("; ");
        }

        public void close() throws Oops {
            log.append("close ").append(name).append("; ");
            if (failOnClose)
                throw new Oops("close " + name);
        }
    }

    static String nestedTry(int k) {
        StringBuilder sb = new StringBuilder();
        try {
            sb.append("a ");
            try {
                if (k > 0)
                    throw new IllegalStateException("inner");
                sb.append("b ");
            } catch (IllegalStateException e) {
                sb.append("caught inner: ").append(e.getMessage()).append(' ');
            }
            sb.append("c ");
            if (k > 1)
                throw new IllegalArgumentException("outer");
        } catch (RuntimeException e) {
            sb.append("caught outer: ").append(e.getMessage());
        }
        return sb.toString();
    }

    static String throwFromCatch(int k) {
        StringBuilder sb = new StringBuilder();
        try {
            sb.append("start ");
            try {
                sb.append("try ");
                if (k > 0)
                    throw new RuntimeException("first");
            } catch (RuntimeException e) {
                sb.append("catch ");
                throw new IllegalStateException("from catch after " + e.getMessage());
            } finally {
                sb.append("finally ");
            }
            sb.append("after ");
        } catch (IllegalStateException e) {
            sb.append("outer: ").append(e.getMessage());
        }
        return sb.toString();
    }

    static String twoResources(boolean failBody, boolean failClose) {
        StringBuilder sb = new StringBuilder();
        try {
            sb.append("begin; ");
            try (Res first = new Res("one", sb, failClose);
                 Res second = new Res("two", sb, failClose)) {
                sb.append("body ").append(first.name).append('+').append(second.name).append("; ");
                if (failBody)
                    throw new Oops("body");
            }
            sb.append("done");
        } catch (Oops e) {
            sb.append("caught ").append(e.getMessage());
            Throwable[] suppressed = e.getSuppressed();
            for (int i = 0; i < suppressed.length; i++)
                sb.append(", suppressed ").append(suppressed[i].getMessage());
        }
        return sb.toString();
    }

    static String syncInTry(int k) {
        StringBuilder sb = new StringBuilder();
        try {
            sb.append("enter ");
            synchronized (LOCK) {
                sb.append("locked ").append(Thread.holdsLock(LOCK)).append(' ');
                if (k > 0)
                    throw new ArithmeticException("in monitor");
            }
            sb.append("left ");
        } catch (ArithmeticException e) {
            sb.append("caught ").append(e.getMessage());
        }
        sb.append(" holds lock: ").append(Thread.holdsLock(LOCK));
        return sb.toString();
    }

    static int finallyReturn(int k) {
        int r = 1;
        try {
            r = 10 / k;
            return r;
        } catch (ArithmeticException e) {
            r = -1;
            return r;
        } finally {
            r += 100;
            System.out.println("finally sees " + r);
        }
    }

    static String multiCatch(int k) {
        try {
            if (k == 0)
                return "quotient " + (10 / k);
            if (k == 1)
                throw new IllegalArgumentException("one");
            Object o = "text";
            return "cast " + (Integer) o;
        } catch (ArithmeticException | IllegalArgumentException e) {
            return "multi " + e.getClass().getName();
        } catch (ClassCastException e) {
            return "cast failed";
        }
    }

    static void declared(int k) throws Oops {
        if (k < 0)
            throw new Oops("negative " + k);
    }

    public static void main(String[] args) throws Exception {
        for (int k = 0; k < 3; k++)
            System.out.println("nestedTry " + k + ": " + nestedTry(k));
        for (int k = 0; k < 2; k++)
            System.out.println("throwFromCatch " + k + ": " + throwFromCatch(k));
        System.out.println(twoResources(false, false));
        System.out.println(twoResources(true, false));
        System.out.println(twoResources(true, true));
        System.out.println(twoResources(false, true));
        for (int k = 0; k < 2; k++) {
            String r;
            try {
                r = syncInTry(k);
            } catch (Throwable t) {
                r = "escaped " + t.getClass().getName();
            }
            System.out.println("syncInTry " + k + ": " + r);
        }
        System.out.println("finallyReturn " + finallyReturn(5) + " " + finallyReturn(0));
        for (int k = 0; k < 3; k++)
            System.out.println("multiCatch " + k + ": " + multiCatch(k));
        try {
            declared(1);
            declared(-7);
        } catch (Oops e) {
            System.out.println("declared: " + e.getMessage());
        }
    }
}
