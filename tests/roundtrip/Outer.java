// Nested classes: a static nested class, an inner class reading a private
// field of its outer instance (synthetic this$0 and accessor methods), an
// inner class of an inner class, an anonymous class and a local class
// capturing a local variable, and a private constructor reached from the
// outer class.
public class Outer {
    private int secret;
    private static String tag = "tag";

    Outer(int secret) {
        this.secret = secret;
    }

    interface Greeter {
        String greet(String who);
    }

    static class Counter {
        private int count;

        private Counter(int start) {
            count = start;
        }

        int next() {
            return ++count;
        }
    }

    class Inner {
        final int offset;

        Inner(int offset) {
            this.offset = offset;
        }

        int reveal() {
            secret += offset;
            return secret;
        }

        class Deeper {
            String path() {
                return tag + ":" + offset + ":" + secret;
            }
        }
    }

    Greeter anonymous(final String greeting) {
        return new Greeter() {
            public String greet(String who) {
                return greeting + ", " + who + " #" + secret;
            }
        };
    }

    Greeter local(int times) {
        class Repeater implements Greeter {
            public String greet(String who) {
                StringBuilder sb = new StringBuilder();
                for (int i = 0; i < times; i++)
                    sb.append(who);
                return sb.toString();
            }
        }
        return new Repeater();
    }

    public static void main(String[] args) {
        Counter counter = new Counter(10);
        System.out.println("counter " + counter.next() + " " + counter.next());
        Outer outer = new Outer(5);
        Outer.Inner inner = outer.new Inner(3);
        System.out.println("inner " + inner.reveal() + " " + inner.reveal());
        Outer.Inner.Deeper deeper = inner.new Deeper();
        System.out.println("deeper " + deeper.path());
        System.out.println(outer.anonymous("hello").greet("world"));
        System.out.println(outer.local(3).greet("ab"));
        tag = "changed";
        System.out.println("deeper " + deeper.path() + " secret " + outer.secret);
    }
}
